// IniCodec: the settings file's bytes <-> the settings record. The file has no header: the
// eleven groups one after another, little-endian integers, each text a 16-bit byte count and
// that many code page 932 bytes. Pure functions; the file itself is mdlIniIo's business.
#pragma once

#include "settings/SettingsRecord.h"
#include "support/Errors.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The settings file's errors are the board's own, with the platform's numbers.
using IniError = BoardError;
namespace IniErrorNo = ErrorNo;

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
