// Backlight: face choice and error texts of the backlight switch.
#include "ride/Backlight.h"

#include "panel/PanelLayout.h"
#include "support/Errors.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <deque>

namespace Backlight {

namespace {

// A file as it is now: a change of its contents changes its size or its time.
struct FileStamp {
  QString path;
  qint64 size = 0;
  qint64 modifiedMs = 0;
  qint64 changedMs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QFileInfo& info) {
  return {info.canonicalFilePath(), info.size(),
          info.lastModified().toMSecsSinceEpoch(),
          info.metadataChangeTime().toMSecsSinceEpoch()};
}

// The three backlight states and a few pictures tried in the options dialog; each entry is at
// most the panel's size (under 0.7 MB).
class PictureCache {
public:
  static constexpr size_t kMax = 8;
  const QImage* find(const FileStamp& s) const {
    for (const auto& [stamp, image] : items_)
      if (stamp == s) return &image;
    return nullptr;
  }
  void put(const FileStamp& s, const QImage& image) {
    // The same file with new contents replaces its old entry.
    std::erase_if(items_, [&](const auto& item) { return item.first.path == s.path; });
    if (items_.size() >= kMax) items_.pop_front();
    items_.emplace_back(s, image);
  }
  void clear() { items_.clear(); }
  int decoded = 0;

private:
  std::deque<std::pair<FileStamp, QImage>> items_;
};

PictureCache& cache() {
  static PictureCache c;
  return c;
}

// Decodes the part of the picture the panel shows. Readers that can cut while decoding (JPEG)
// read no more than that part; the others decode the picture once and keep only the part.
QImage decodeShownPart(QIODevice& device) {
  QImageReader reader(&device);
  // A few bytes may claim a vast picture: decode nothing a panel face could not be.
  reader.setAllocationLimit(kMaxPictureDecodeMB);
  const QSize panel = PanelLayout::ClientSize();
  const QSize full = reader.size();
  if (full.isValid() && (full.width() > panel.width() || full.height() > panel.height()))
    reader.setClipRect(QRect(QPoint(0, 0), full.boundedTo(panel)));
  QImage image = reader.read();
  if (image.width() > panel.width() || image.height() > panel.height())
    image = image.copy(QRect(QPoint(0, 0), image.size().boundedTo(panel)));
  return image;
}

}  // namespace

int FacePicturesDecoded() { return cache().decoded; }
void ForgetFacePictures() { cache().clear(); }

FaceChoice ChooseFace(const PanelInfo& panel, int index,
                      const std::function<bool(const QString&)>& fileExists) {
  if (!OptionSet(panel.PanelManual) || index < 0 || index > 2) return {};
  const int16_t userChosen[3] = {panel.PanelOffUser, panel.PanelOn1User, panel.PanelOn2User};
  if (!OptionSet(userChosen[index])) return {};
  const QString& file = panel.UserPanelFile[size_t(index)];
  // Something that is there but is no file (a folder, say) is the user's mistake to hear of,
  // not a missing picture to pass over in silence.
  if (!fileExists(file) && !QFileInfo(file).exists()) return {FaceSource::Keep, QString()};
  return {FaceSource::UserFile, file};
}

FacePicture ReadFacePicture(const QString& file) {
  FacePicture out;
  const QFileInfo info(file);
  if (!info.exists()) {
    out.error = ErrorNo::FileNotFound;
    return out;
  }
  // Only a regular file, after links: a pipe would hold the board until someone writes to it,
  // a device would never end.
  if (!info.isFile()) {
    out.error = ErrorNo::PathFileAccess;
    return out;
  }
  if (info.size() > kMaxPictureBytes) {
    out.error = ErrorNo::InvalidPicture;
    out.tooLarge = true;
    return out;
  }
  const FileStamp stamp = stampOf(info);
  if (const QImage* known = cache().find(stamp)) {
    out.image = *known;
    return out;
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    out.error = ErrorNo::PathFileAccess;
    return out;
  }
  // read(n) sets n bytes aside first: the file's own size, which the bound has checked.
  QByteArray bytes = f.read(info.size());
  if (f.error() != QFileDevice::NoError) {
    out.error = ErrorNo::DeviceIo;
    return out;
  }
  f.close();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  {
    // The header alone tells a picture too large to decode from one whose content is wrong.
    QImageReader header(&buffer);
    const QSize size = header.size();
    if (size.isValid() &&
        qint64(size.width()) * size.height() * 4 > qint64(kMaxPictureDecodeMB) * 1024 * 1024) {
      out.error = ErrorNo::InvalidPicture;
      out.tooLarge = true;
      out.pixels = size;
      return out;
    }
  }
  buffer.seek(0);
  ++cache().decoded;
  out.image = decodeShownPart(buffer);
  if (out.image.isNull()) {
    out.error = ErrorNo::InvalidPicture;
    return out;
  }
  cache().put(stamp, out.image);
  return out;
}

QString ErrorText(int number) {
  QString explanation;
  switch (number) {
    case ErrorNo::OutOfMemory: case ErrorNo::OutOfStack: case ErrorNo::Internal:
      explanation = QStringLiteral("内部的なエラーです。ミルテへ報告してください。"
                                   "エラー場所：frmCtl.Option4_Click()");
      break;
    case ErrorNo::FileNotFound: case ErrorNo::PathFileAccess: case ErrorNo::PathNotFound:
      explanation = QStringLiteral("画像ファイルが見つからないか、指定している場所が不正です。");
      break;
    case ErrorNo::DeviceIo: case ErrorNo::DeviceUnavailable:
      explanation = QStringLiteral("デバイスエラーもしくは準備が出来ていません。");
      break;
    case ErrorNo::InvalidPicture:
      explanation = QStringLiteral("指定した画像の内容が不正です。この部分では扱えません。");
      break;
    default:
      break;
  }
  QString text = QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(number);
  if (!explanation.isEmpty()) text += QChar(0x3000) + explanation;
  return text;
}

QString ErrorText(const FacePicture& picture) {
  if (!picture.tooLarge) return ErrorText(picture.error);
  QString explanation;
  if (picture.pixels.isValid())
    explanation = QStringLiteral("指定した画像は大きすぎて扱えません (%1 × %2 ピクセル、%3 メガバイトまで)。")
                      .arg(picture.pixels.width()).arg(picture.pixels.height()).arg(kMaxPictureDecodeMB);
  else
    explanation = QStringLiteral("指定した画像ファイルは大きすぎて扱えません (%1 メガバイトまで)。")
                      .arg(kMaxPictureBytes / (1024 * 1024));
  return QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(picture.error) + QChar(0x3000) +
         explanation;
}

}  // namespace Backlight
