// IniCodec: the field order of the settings file, walked once for reading and once for writing.
#include "settings/IniCodec.h"

#include "support/ApiLib.h"

#include <QtEndian>
#include <type_traits>

IniError IniError::of(int number) {
  // The platform's own Japanese wording, so a user can look a message up.
  const char* text = nullptr;
  switch (number) {
    case IniErrorNo::OutOfMemory: text = "メモリが不足しています。"; break;
    case IniErrorNo::SubscriptRange: text = "インデックスが有効範囲にありません。"; break;
    case IniErrorNo::Internal: text = "内部エラーです。"; break;
    case IniErrorNo::BadFileName: text = "ファイル名または番号が不正です。"; break;
    case IniErrorNo::FileNotFound: text = "ファイルが見つかりません。"; break;
    case IniErrorNo::DeviceIo: text = "デバイス I/O エラーです。"; break;
    case IniErrorNo::DiskFull: text = "ディスクの空き容量が不足しています。"; break;
    case IniErrorNo::PastEndOfFile: text = "ファイルにこれ以上データがありません。"; break;
    case IniErrorNo::PermissionDenied: text = "書き込みできません。"; break;
    case IniErrorNo::PathFileAccess: text = "パス名が無効です。"; break;
    case IniErrorNo::InvalidPropertyValue: text = "プロパティの値が不正です。"; break;
    default: text = "アプリケーション定義またはオブジェクト定義のエラーです。"; break;
  }
  return IniError{number, QString::fromUtf8(text)};
}

namespace {

// Every field of the file in its order. Rec is SettingsRecord or const SettingsRecord; the
// visitor gets text(), i16(), i32() and colour() calls.
template <class Rec, class V>
void walk(Rec& r, V& v) {
  v.text(r.dataDir.FareDataDir);
  v.text(r.dataDir.TapeDataDir);

  auto& p = r.panel;
  v.i16(p.UseSeiriNumAuto);
  for (auto& c : p.SeiriNumColor) v.colour(c);
  v.i16(p.SeiriNumMode);
  v.i16(p.SeiriNumZeroPad);
  v.i16(p.PanelAuto);
  v.i16(p.PanelManual);
  v.i16(p.PanelOffBuiltin);
  v.i16(p.PanelOffUser);
  v.i16(p.PanelOn1Builtin);
  v.i16(p.PanelOn1User);
  v.i16(p.PanelOn2Builtin);
  v.i16(p.PanelOn2User);
  for (auto& t : p.UserPanelFile) v.text(t);

  auto& d = r.degitColor;
  v.colour(d.DegitBackColor);
  v.colour(d.DegitBaseForeColor);
  v.colour(d.DegitForeColor);
  v.i16(d.ShowStopOrder);
  v.i16(d.StopOrderCell);
  v.i16(d.CountFromZero);
  v.i16(d.ShowSeiriNum);
  v.i16(d.SeiriNumCell);
  v.i16(d.ShowRouteNum);
  v.i16(d.RouteNumCell);
  v.i16(d.ShowDataColumn);
  v.i16(d.DataColumnIndex);
  v.i16(d.DataColumnCell);

  auto& c = r.chimei;
  v.colour(c.ChimeiBackColor);
  v.colour(c.ChimeiForeColor);
  v.i16(c.ChimeiFontMode);
  v.i16(c.ChimeiFontBold);

  auto& s = r.sound;
  v.text(s.RouteSetSound);
  v.text(s.ResetSound);
  v.i16(s.StepSoundAlways);
  v.i16(s.StepSoundByColumn);
  v.i16(s.StepSoundSync);
  v.i16(s.StepSoundAsync);
  v.text(s.StepSound);
  v.i16(s.StepSoundColumn);
  v.text(s.StepSound1);
  v.text(s.StepSound2);
  v.text(s.StepSound3);
  v.i16(s.PreTapeSoundAlways);
  v.i16(s.PreTapeSoundByFlag);
  v.i16(s.PreTapeSoundSync);
  v.i16(s.PreTapeSoundAsync);
  v.text(s.PreTapeSound);
  v.text(s.PreTapeSound1);
  v.text(s.PreTapeSound2);
  v.text(s.PreTapeSound3);

  auto& k = r.seiriken;
  v.i16(k.UseSeiriPrev);
  v.text(k.SeiriPlgFile);
  v.i16(k.DateSystemPrint);
  v.i16(k.DateSystemRoute);
  v.i16(k.DateFixed);
  v.text(k.FixedDate);

  auto& t = r.ctl;
  v.i16(t.CtlFrameMode);
  v.i32(t.ChimeiSpeed);
  v.i32(t.ChimeiScrollWait);
  v.i16(t.LateNightFare);
  v.i16(t.SeiriPrevOpen);
  v.i32(t.CtlLeft);
  v.i32(t.CtlTop);

  v.i32(r.formPos.PanelLeft);
  v.i32(r.formPos.PanelTop);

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
