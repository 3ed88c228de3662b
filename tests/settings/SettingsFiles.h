// Settings files built byte by byte from the file's format table, independent of our codec,
// and the record each of them stands for.
#pragma once

#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>

namespace settingsfiles {

// Little-endian fields and texts as a 16-bit count and their code page 932 bytes.
struct TableBytes {
  QByteArray b;
  TableBytes& i16(int v) {
    const uint16_t u = uint16_t(int16_t(v));
    b.append(char(u & 0xFF)).append(char(u >> 8));
    return *this;
  }
  TableBytes& i32(int64_t v) {
    const uint32_t u = uint32_t(v);
    for (int s = 0; s < 32; s += 8) b.append(char((u >> s) & 0xFF));
    return *this;
  }
  TableBytes& colour(uint32_t v) { return i32(v); }
  TableBytes& text(const QByteArray& cp932) {
    i16(int(cp932.size()));
    b.append(cp932);
    return *this;
  }
  TableBytes& hexText(const char* hex) { return text(QByteArray::fromHex(hex)); }
};

// CP932 bytes of the Japanese texts of the hand-built file.
inline const char* kFareDirHex = "895E92C08366815B835E";                        // 運賃データ
inline const char* kTapeDirHex = "2F686F6D652F895E935D8E6D2F95FA9197";          // /home/運転士/放送
inline const char* kPanelOn2Hex = "8160817C8370836C838B8740";                   // ～－パネル①
inline const char* kChimeHex = "C1ACB2D12E776176";                              // ﾁｬｲﾑ.wav
inline const char* kPluginHex = "90AE979D8C942E345350";                         // 整理券.4SP

inline int16_t cellShift(int i) { return int16_t(i % 4); }
inline int16_t cellZeroMode(int i) { return int16_t((i / 4) % 4); }
inline int16_t cellFillZero(int i) { return int16_t(i % 5); }

// Every field holds a value of its own, so a field read into its neighbour shows.
inline QByteArray HandBuiltFile(int cellCount = 50) {
  TableBytes t;
  // DataDirInfo
  t.hexText(kFareDirHex).hexText(kTapeDirHex);
  // PanelInfo
  t.i16(1).colour(0x010203).colour(0x040506).colour(0x070809).i16(7).i16(1);
  t.i16(0).i16(-1).i16(0).i16(-1).i16(-1).i16(0).i16(0).i16(-1);
  t.text("off.bmp").text("").hexText(kPanelOn2Hex);
  // DegitColorInfo
  t.colour(0x102030).colour(0x405060).colour(0x00A0FF);
  t.i16(1).i16(49).i16(1).i16(0).i16(3).i16(1).i16(12).i16(1).i16(149).i16(48);
  // ChimeiInfo
  t.colour(0x112233).colour(0x00EEDD).i16(4).i16(1);
  // SoundInfo
  t.hexText(kChimeHex).text("reset.mp3");
  t.i16(0).i16(-1).i16(-1).i16(0);
  t.text("step.wav").i16(149).text("1.wav").text("").text("3.mid");
  t.i16(-1).i16(0).i16(0).i16(-1);
  t.text("pre.wav").text("").text("p2.wav").text("");
  // SeirikenInfo
  t.i16(1).hexText(kPluginHex).i16(0).i16(0).i16(-1).text("2026/12/24");
  // CtlInfo
  t.i16(1).i32(1500).i32(2500).i16(1).i16(1).i32(3000).i32(4500);
  // FormPos
  t.i32(1500).i32(750);
  // CustColors
  for (int i = 0; i < 17; ++i) t.colour(uint32_t(i) * 0x010101u + 0x0A0000u);
  // CellCount, CellInfo: Shift, ZeroMode, FillZero
  t.i16(cellCount);
  for (int i = 0; i < 50; ++i) t.i16(cellShift(i)).i16(cellZeroMode(i)).i16(cellFillZero(i));
  return t.b;
}

// What HandBuiltFile holds, field by field.
inline SettingsRecord HandBuiltRecord() {
  SettingsRecord r;
  r.dataDir.FareDataDir = QStringLiteral("運賃データ");
  r.dataDir.TapeDataDir = QStringLiteral("/home/運転士/放送");
  auto& p = r.panel;
  p.UseSeiriNumAuto = 1;
  p.SeiriNumColor = {0x010203, 0x040506, 0x070809};
  p.SeiriNumMode = 7;
  p.SeiriNumZeroPad = 1;
  p.PanelAuto = 0;
  p.PanelManual = -1;
  p.PanelOffBuiltin = 0;
  p.PanelOffUser = -1;
  p.PanelOn1Builtin = -1;
  p.PanelOn1User = 0;
  p.PanelOn2Builtin = 0;
  p.PanelOn2User = -1;
  p.UserPanelFile = {QStringLiteral("off.bmp"), QString(), QStringLiteral("～－パネル①")};
  auto& d = r.degitColor;
  d.DegitBackColor = 0x102030;
  d.DegitBaseForeColor = 0x405060;
  d.DegitForeColor = 0x00A0FF;
  d.ShowStopOrder = 1;
  d.StopOrderCell = 49;
  d.CountFromZero = 1;
  d.ShowSeiriNum = 0;
  d.SeiriNumCell = 3;
  d.ShowRouteNum = 1;
  d.RouteNumCell = 12;
  d.ShowDataColumn = 1;
  d.DataColumnIndex = 149;
  d.DataColumnCell = 48;
  r.chimei = ChimeiInfo{0x112233, 0x00EEDD, 4, 1};
  auto& s = r.sound;
  s.RouteSetSound = QStringLiteral("ﾁｬｲﾑ.wav");
  s.ResetSound = QStringLiteral("reset.mp3");
  s.StepSoundAlways = 0;
  s.StepSoundByColumn = -1;
  s.StepSoundSync = -1;
  s.StepSoundAsync = 0;
  s.StepSound = QStringLiteral("step.wav");
  s.StepSoundColumn = 149;
  s.StepSound1 = QStringLiteral("1.wav");
  s.StepSound3 = QStringLiteral("3.mid");
  s.PreTapeSoundAlways = -1;
  s.PreTapeSoundByFlag = 0;
  s.PreTapeSoundSync = 0;
  s.PreTapeSoundAsync = -1;
  s.PreTapeSound = QStringLiteral("pre.wav");
  s.PreTapeSound2 = QStringLiteral("p2.wav");
  auto& k = r.seiriken;
  k.UseSeiriPrev = 1;
  k.SeiriPlgFile = QStringLiteral("整理券.4SP");
  k.DateSystemPrint = 0;
  k.DateSystemRoute = 0;
  k.DateFixed = -1;
  k.FixedDate = QStringLiteral("2026/12/24");
  r.ctl = CtlInfo{1, 1500, 2500, 1, 1, 3000, 4500};
  r.formPos = FormPos{1500, 750};
  for (int i = 0; i < 17; ++i) r.CustColors[size_t(i)] = uint32_t(i) * 0x010101u + 0x0A0000u;
  r.CellCount = 50;
  for (int i = 0; i < 50; ++i)
    r.CellInfo[size_t(i)] = CellEntry{cellShift(i), cellZeroMode(i), cellFillZero(i)};
  return r;
}

// Any record as the format table lays it out, the cell count always 50. Texts go through the
// code page 932 conversion only.
inline QByteArray TableOf(const SettingsRecord& r) {
  TableBytes t;
  auto txt = [&](const QString& s) { t.text(ApiLib::ToSjis(s)); };
  txt(r.dataDir.FareDataDir);
  txt(r.dataDir.TapeDataDir);
  const PanelInfo& p = r.panel;
  t.i16(p.UseSeiriNumAuto);
  for (uint32_t c : p.SeiriNumColor) t.colour(c);
  t.i16(p.SeiriNumMode).i16(p.SeiriNumZeroPad).i16(p.PanelAuto).i16(p.PanelManual);
  t.i16(p.PanelOffBuiltin).i16(p.PanelOffUser).i16(p.PanelOn1Builtin).i16(p.PanelOn1User);
  t.i16(p.PanelOn2Builtin).i16(p.PanelOn2User);
  for (const QString& f : p.UserPanelFile) txt(f);
  const DegitColorInfo& d = r.degitColor;
  t.colour(d.DegitBackColor).colour(d.DegitBaseForeColor).colour(d.DegitForeColor);
  t.i16(d.ShowStopOrder).i16(d.StopOrderCell).i16(d.CountFromZero).i16(d.ShowSeiriNum);
  t.i16(d.SeiriNumCell).i16(d.ShowRouteNum).i16(d.RouteNumCell).i16(d.ShowDataColumn);
  t.i16(d.DataColumnIndex).i16(d.DataColumnCell);
  t.colour(r.chimei.ChimeiBackColor).colour(r.chimei.ChimeiForeColor);
  t.i16(r.chimei.ChimeiFontMode).i16(r.chimei.ChimeiFontBold);
  const SoundInfo& s = r.sound;
  txt(s.RouteSetSound);
  txt(s.ResetSound);
  t.i16(s.StepSoundAlways).i16(s.StepSoundByColumn).i16(s.StepSoundSync).i16(s.StepSoundAsync);
  txt(s.StepSound);
  t.i16(s.StepSoundColumn);
  txt(s.StepSound1);
  txt(s.StepSound2);
  txt(s.StepSound3);
  t.i16(s.PreTapeSoundAlways).i16(s.PreTapeSoundByFlag).i16(s.PreTapeSoundSync);
  t.i16(s.PreTapeSoundAsync);
  txt(s.PreTapeSound);
  txt(s.PreTapeSound1);
  txt(s.PreTapeSound2);
  txt(s.PreTapeSound3);
  const SeirikenInfo& k = r.seiriken;
  t.i16(k.UseSeiriPrev);
  txt(k.SeiriPlgFile);
  t.i16(k.DateSystemPrint).i16(k.DateSystemRoute).i16(k.DateFixed);
  txt(k.FixedDate);
  const CtlInfo& c = r.ctl;
  t.i16(c.CtlFrameMode).i32(c.ChimeiSpeed).i32(c.ChimeiScrollWait).i16(c.LateNightFare);
  t.i16(c.SeiriPrevOpen).i32(c.CtlLeft).i32(c.CtlTop);
  t.i32(r.formPos.PanelLeft).i32(r.formPos.PanelTop);
  for (uint32_t cc : r.CustColors) t.colour(cc);
  t.i16(50);
  for (const CellEntry& e : r.CellInfo) t.i16(e.Shift).i16(e.ZeroMode).i16(e.FillZero);
  return t.b;
}

// The byte offsets of the file's fields that tests poke at (all texts as in HandBuiltFile).
inline qsizetype offsetOfSeiriNumMode() { return 2 + 10 + 2 + 17 + 2 + 12; }

}  // namespace settingsfiles
