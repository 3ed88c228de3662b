// SettingsRecord: every value the user can set, by the names the board's settings file uses,
// in the order of the file's eleven groups. One instance is the live settings the windows read
// at the moment of use; mdlIniIo keeps another as the copy that goes to and from the file.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

// Option buttons are kept as -1 (selected) or 0; check boxes as 0, 1 (on) or 2 (greyed); lists
// as the selected index, -1 for none.
constexpr int16_t kOptionOn = -1;
inline bool OptionSet(int16_t v) { return v != 0; }
inline int16_t OptionValue(bool on) { return on ? kOptionOn : 0; }
inline bool Checked(int16_t v) { return v == 1; }

struct DataDirInfo {
  QString FareDataDir;
  QString TapeDataDir;
  bool operator==(const DataDirInfo&) const = default;
};

struct PanelInfo {
  int16_t UseSeiriNumAuto = 0;
  std::array<uint32_t, 3> SeiriNumColor{};
  int16_t SeiriNumMode = 0;
  int16_t SeiriNumZeroPad = 0;
  int16_t PanelAuto = 0, PanelManual = 0;
  int16_t PanelOffBuiltin = 0, PanelOffUser = 0;
  int16_t PanelOn1Builtin = 0, PanelOn1User = 0;
  int16_t PanelOn2Builtin = 0, PanelOn2User = 0;
  std::array<QString, 3> UserPanelFile;
  bool operator==(const PanelInfo&) const = default;
};

struct DegitColorInfo {
  uint32_t DegitBackColor = 0, DegitBaseForeColor = 0, DegitForeColor = 0;
  int16_t ShowStopOrder = 0, StopOrderCell = 0;
  int16_t CountFromZero = 0;
  int16_t ShowSeiriNum = 0, SeiriNumCell = 0;
  int16_t ShowRouteNum = 0, RouteNumCell = 0;
  int16_t ShowDataColumn = 0, DataColumnIndex = 0, DataColumnCell = 0;
  bool operator==(const DegitColorInfo&) const = default;
};

struct ChimeiInfo {
  uint32_t ChimeiBackColor = 0, ChimeiForeColor = 0;
  int16_t ChimeiFontMode = 0;
  int16_t ChimeiFontBold = 0;
  bool operator==(const ChimeiInfo&) const = default;
};

struct SoundInfo {
  QString RouteSetSound, ResetSound;
  int16_t StepSoundAlways = 0, StepSoundByColumn = 0;
  int16_t StepSoundSync = 0, StepSoundAsync = 0;
  QString StepSound;
  int16_t StepSoundColumn = 0;
  QString StepSound1, StepSound2, StepSound3;
  int16_t PreTapeSoundAlways = 0, PreTapeSoundByFlag = 0;
  int16_t PreTapeSoundSync = 0, PreTapeSoundAsync = 0;
  QString PreTapeSound;
  QString PreTapeSound1, PreTapeSound2, PreTapeSound3;
  bool operator==(const SoundInfo&) const = default;
};

struct SeirikenInfo {
  int16_t UseSeiriPrev = 0;
  QString SeiriPlgFile;
  int16_t DateSystemPrint = 0, DateSystemRoute = 0, DateFixed = 0;
  QString FixedDate;
  bool operator==(const SeirikenInfo&) const = default;
};

struct CtlInfo {
  int16_t CtlFrameMode = 0;
  int32_t ChimeiSpeed = 0;
  int32_t ChimeiScrollWait = 0;
  int16_t LateNightFare = 0;
  int16_t SeiriPrevOpen = 0;
  int32_t CtlLeft = 0, CtlTop = 0;
  bool operator==(const CtlInfo&) const = default;
};

struct FormPos {
  int32_t PanelLeft = 0, PanelTop = 0;
  bool operator==(const FormPos&) const = default;
};

struct CellEntry {
  int16_t Shift = 0, ZeroMode = 0, FillZero = 0;
  bool operator==(const CellEntry&) const = default;
};

struct SettingsRecord {
  DataDirInfo dataDir;
  PanelInfo panel;
  DegitColorInfo degitColor;
  ChimeiInfo chimei;
  SoundInfo sound;
  SeirikenInfo seiriken;
  CtlInfo ctl;
  FormPos formPos;
  std::array<uint32_t, 17> CustColors{};
  int16_t CellCount = 0;
  std::array<CellEntry, 50> CellInfo{};

  // The options dialog as designed, before the model defaults or a settings file touch it.
  static SettingsRecord DesignDefaults();
  bool operator==(const SettingsRecord&) const = default;
};

