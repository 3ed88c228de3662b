// IniCodec: the field order of the settings file, walked once for reading and once for writing.
#include "settings/IniCodec.h"

#include "settings/SettingsFields.h"
#include "support/ApiLib.h"

#include <QtEndian>
#include <type_traits>

namespace {

// Every field of the file in its order: the table's groups, then the fixed arrays. The visitor
// gets text(), i16(), i32(), colour() and cellCount() calls.
template <class V>
void walk(const SettingsRecord& record, V& v) {
  SettingsRecord& r = SettingsFields::readable(record);
  for (const SettingsFields::Field& f : SettingsFields::All()) {
    switch (f.kind) {
      case SettingsFields::Kind::Text: v.text(f.text(r)); break;
      case SettingsFields::Kind::Colour: v.colour(f.colour(r)); break;
      case SettingsFields::Kind::Int32: v.i32(f.i32(r)); break;
      default: v.i16(f.i16(r)); break;
    }
  }
  for (auto& cc : r.CustColors) v.colour(cc);
  v.cellCount(r.CellCount);
  for (auto& e : r.CellInfo) {
    v.i16(e.Shift);
    v.i16(e.ZeroMode);
    v.i16(e.FillZero);
  }
}

// CP932 lead bytes: a cut must not split a two-byte character.
bool isLeadByte(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

QByteArray fitCount(QByteArray bytes) {
  if (bytes.size() <= IniCodec::kMaxTextBytes) return bytes;
  qsizetype end = 0;
  for (qsizetype i = 0; i < bytes.size();) {
    const qsizetype len = isLeadByte(uchar(bytes[i])) ? 2 : 1;
    if (i + len > IniCodec::kMaxTextBytes) break;
    i += len;
    end = i;
  }
  bytes.truncate(end);
  return bytes;
}

struct Writer {
  QByteArray out;
  template <class T>
  void put(T v) {
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, sizeof(T));
  }
  void i16(const int16_t& v) { put<int16_t>(v); }
  void i32(const int32_t& v) { put<int32_t>(v); }
  void colour(const uint32_t& v) { put<uint32_t>(v); }
  void cellCount(const int16_t&) { put<int16_t>(IniCodec::kCellEntries); }
  void text(const QString& s) {
    const QByteArray bytes = fitCount(ApiLib::ToSjis(s));
    put<uint16_t>(uint16_t(bytes.size()));
    out.append(bytes);
  }
};

struct Reader {
  const QByteArray& in;
  qsizetype pos = 0;
  qsizetype failedAt = -1;

  // After the first field that does not fit, nothing more is read.
  bool take(qsizetype n, const char** at) {
    if (failedAt >= 0) return false;
    if (n > in.size() - pos) {
      failedAt = pos;
      return false;
    }
    *at = in.constData() + pos;
    pos += n;
    return true;
  }
  template <class T>
  void get(T& v) {
    const char* at = nullptr;
    if (take(sizeof(T), &at)) v = qFromLittleEndian<T>(at);
  }
  void i16(int16_t& v) { get(v); }
  void i32(int32_t& v) { get(v); }
  void colour(uint32_t& v) { get(v); }
  void cellCount(int16_t& v) { get(v); }  // kept, but never decides how many entries follow
  void text(QString& s) {
    const qsizetype start = pos;
    uint16_t count = 0;
    get(count);
    const char* at = nullptr;
    if (!take(count, &at)) {
      if (failedAt > start) failedAt = start;  // report the text field, not its body
      return;
    }
    s = ApiLib::FromSjis(QByteArray(at, count));
  }
};

}  // namespace

namespace IniCodec {

QByteArray encode(const SettingsRecord& record) {
  Writer w;
  w.out.reserve(kFixedSize + 256);
  walk(record, w);
  return w.out;
}

Decoded decode(const QByteArray& bytes) {
  SettingsRecord record;
  Reader r{bytes};
  walk(record, r);
  Decoded result;
  if (r.failedAt >= 0) {
    result.error = IniError::of(IniErrorNo::PastEndOfFile);
    result.failedAt = r.failedAt;
    return result;
  }
  result.record = std::move(record);
  return result;
}

}  // namespace IniCodec
