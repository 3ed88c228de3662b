// IniCodec: the settings file's bytes <-> the settings record. The file has no header: the
// eleven groups one after another, little-endian integers, each text a 16-bit byte count and
// that many code page 932 bytes. Pure functions; the file itself is mdlIniIo's business.
#pragma once

#include "settings/SettingsRecord.h"

#include <QByteArray>
#include <QString>
#include <optional>

// An error as the board reports it: the number of the platform's error and its description.
struct IniError {
  int number = 0;
  QString description;
  bool ok() const { return number == 0; }
  static IniError none() { return {}; }
  static IniError of(int number);  // with the platform's Japanese description
};

namespace IniErrorNo {
constexpr int SubscriptRange = 9;
constexpr int OutOfMemory = 7;
constexpr int Internal = 51;
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int DeviceIo = 57;
constexpr int DiskFull = 61;
constexpr int PastEndOfFile = 62;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int InvalidPropertyValue = 380;  // a list index outside its list, say
}  // namespace IniErrorNo

namespace IniCodec {

// The file with every text empty; each text adds its byte count.
constexpr int kFixedSize = 538;
// Exactly this many cell entries are read and written, whatever CellCount holds.
constexpr int kCellEntries = 50;
// A text's count is 16 bits: longer texts are cut at the last whole character that fits.
constexpr int kMaxTextBytes = 0xFFFF;
constexpr int kTextFields = 17;
// No settings file can be longer; anything after its last field is never read.
constexpr qsizetype kMaxFileSize = kFixedSize + qsizetype(kTextFields) * kMaxTextBytes;

QByteArray encode(const SettingsRecord& record);

struct Decoded {
  std::optional<SettingsRecord> record;  // set exactly when error is none
  IniError error;
  // Where the first field that did not fit starts, for the curious (tests, diagnostics).
  qsizetype failedAt = -1;
};
// A file shorter than its fields, or a text count that runs past the end, is an error (62):
// nothing of such a file is returned. Bytes after the last cell entry are ignored.
Decoded decode(const QByteArray& bytes);

}  // namespace IniCodec
