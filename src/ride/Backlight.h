// Backlight: the rules of the console's backlight switch (OFF, ON1, ON2): which panel face a
// state shows, and the message for a face that cannot be shown.
#pragma once

#include "settings/SettingsRecord.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace Backlight {

enum class FaceSource { Builtin, UserFile, Keep };
struct FaceChoice {
  FaceSource source = FaceSource::Builtin;
  QString file;  // UserFile: the picture to load
};

// Built-in faces unless the user sets them one by one; a chosen user picture that is not there
// keeps the face shown now, without a word.
FaceChoice ChooseFace(const PanelInfo& panel, int index,
                      const std::function<bool(const QString&)>& fileExists);

// Reads a user face picture; error is 0 when it loaded, else the number its message gives.
// Only a regular file (after links) of at most kMaxPictureBytes is read, and a picture that
// would decode to more than kMaxPictureDecodeMB is refused.
//
// The panel shows a picture from its top-left corner and cuts what lies beyond its right and
// bottom edges, so only that part is decoded and kept: whatever the picture's size, the image
// is at most the panel's own (710 x 244), and the panel draws it larger at its zoom. A picture
// read before and unchanged since (same file, size and time) comes from a small cache, so
// switching the backlight back and forth decodes nothing again.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
constexpr int kMaxPictureDecodeMB = 256;
struct FacePicture {
  QImage image;
  int error = 0;
  // Refused for its size alone (the file, or the picture it would decode to): the picture's
  // size when its header told it, else empty.
  bool tooLarge = false;
  QSize pixels;
};
FacePicture ReadFacePicture(const QString& file);

// How many pictures have been decoded since the start (the cache's misses), and the cache
// emptied: for the tests and benchmarks that measure it.
int FacePicturesDecoded();
void ForgetFacePictures();

// "エラーです。" CR LF CR LF "エラーコード：" number, and the explanation for that number.
QString ErrorText(int number);
// The message for a picture that would not load; one too large to use says so, with its size
// and the bound, rather than calling its content wrong.
QString ErrorText(const FacePicture& picture);

// A picture that would not load gives ErrorNo::FileNotFound, DeviceIo, PathFileAccess or
// InvalidPicture (support/Errors.h).

}  // namespace Backlight
