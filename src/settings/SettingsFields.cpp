// SettingsFields: the table.
#include "settings/SettingsFields.h"

namespace SettingsFields {
namespace {

#define TEXT(grp, item, ctl, name, path) \
  Field{name, grp, Kind::Text, ctl, 0, item, kNoGroup, false, [](SettingsRecord& r) -> QString& { return r.path; }}
#define COLOUR(grp, item, ctl, name, path)                                    \
  Field{name, grp, Kind::Colour, ctl, 0, item, kNoGroup, false, nullptr, nullptr, nullptr, \
        [](SettingsRecord& r) -> uint32_t& { return r.path; }}
#define I16(grp, kind, item, ctl, name, path, size, og, early)          \
  Field{name, grp, Kind::kind, ctl, size, item, og, early, nullptr, \
        [](SettingsRecord& r) -> int16_t& { return r.path; }}
#define CHECK(grp, item, ctl, name, path) I16(grp, Check, item, ctl, name, path, 0, kNoGroup, false)
#define LIST(grp, item, ctl, name, path, size) I16(grp, List, item, ctl, name, path, size, kNoGroup, false)
#define OPTION(grp, item, ctl, name, path, og) I16(grp, Option, item, ctl, name, path, 0, og, false)
// The dialog sets the playback buttons before the choice buttons; the file keeps the choice first.
#define OPTION_EARLY(grp, item, ctl, name, path, og) I16(grp, Option, item, ctl, name, path, 0, og, true)
#define INT16(grp, name, path) I16(grp, Int16, 0, nullptr, name, path, 0, kNoGroup, false)
#define INT32(grp, name, path)                                                      \
  Field{name, grp, Kind::Int32, nullptr, 0, 0, kNoGroup, false, nullptr, nullptr, \
        [](SettingsRecord& r) -> int32_t& { return r.path; }}

std::vector<Field> build() {
  return {
      // 1 DataDirInfo
      TEXT(1, 1, "Text2(0)", "FareDataDir", dataDir.FareDataDir),
      TEXT(1, 1, "Text2(1)", "TapeDataDir", dataDir.TapeDataDir),
      // 2 PanelInfo
      CHECK(2, 2, "Check1", "UseSeiriNumAuto", panel.UseSeiriNumAuto),
      COLOUR(2, 3, "Command5(0)", "SeiriNumColor(0)", panel.SeiriNumColor[0]),
      COLOUR(2, 3, "Command5(1)", "SeiriNumColor(1)", panel.SeiriNumColor[1]),
      COLOUR(2, 3, "Command5(2)", "SeiriNumColor(2)", panel.SeiriNumColor[2]),
      LIST(2, 4, "Combo2", "SeiriNumMode", panel.SeiriNumMode, 12),
      CHECK(2, 4, "Check2", "SeiriNumZeroPad", panel.SeiriNumZeroPad),
      OPTION(2, 5, "Option3(0)", "PanelAuto", panel.PanelAuto, kPanelMode),
      OPTION(2, 5, "Option3(1)", "PanelManual", panel.PanelManual, kPanelMode),
      OPTION(2, 5, "Option3(7)", "PanelOffBuiltin", panel.PanelOffBuiltin, kPanelOff),
      OPTION(2, 5, "Option3(6)", "PanelOffUser", panel.PanelOffUser, kPanelOff),
      OPTION(2, 5, "Option3(3)", "PanelOn1Builtin", panel.PanelOn1Builtin, kPanelOn1),
      OPTION(2, 5, "Option3(2)", "PanelOn1User", panel.PanelOn1User, kPanelOn1),
      OPTION(2, 5, "Option3(4)", "PanelOn2Builtin", panel.PanelOn2Builtin, kPanelOn2),
      OPTION(2, 5, "Option3(5)", "PanelOn2User", panel.PanelOn2User, kPanelOn2),
      TEXT(2, 6, "txtSelectPanel(0)", "UserPanelFile(0)", panel.UserPanelFile[0]),
      TEXT(2, 6, "txtSelectPanel(1)", "UserPanelFile(1)", panel.UserPanelFile[1]),
      TEXT(2, 6, "txtSelectPanel(2)", "UserPanelFile(2)", panel.UserPanelFile[2]),
      // 3 DegitColorInfo
      COLOUR(3, 7, "Command8(0)", "DegitBackColor", degitColor.DegitBackColor),
      COLOUR(3, 7, "Command8(1)", "DegitBaseForeColor", degitColor.DegitBaseForeColor),
      COLOUR(3, 7, "Command8(2)", "DegitForeColor", degitColor.DegitForeColor),
      CHECK(3, 8, "Check3(0)", "ShowStopOrder", degitColor.ShowStopOrder),
      LIST(3, 8, "Combo4(0)", "StopOrderCell", degitColor.StopOrderCell, 50),
      CHECK(3, 8, "Check3(4)", "CountFromZero", degitColor.CountFromZero),
      CHECK(3, 8, "Check3(1)", "ShowSeiriNum", degitColor.ShowSeiriNum),
      LIST(3, 8, "Combo4(1)", "SeiriNumCell", degitColor.SeiriNumCell, 50),
      CHECK(3, 8, "Check3(2)", "ShowRouteNum", degitColor.ShowRouteNum),
      LIST(3, 8, "Combo4(2)", "RouteNumCell", degitColor.RouteNumCell, 50),
      CHECK(3, 8, "Check3(3)", "ShowDataColumn", degitColor.ShowDataColumn),
      LIST(3, 8, "Combo4(4)", "DataColumnIndex", degitColor.DataColumnIndex, 150),
      LIST(3, 8, "Combo4(3)", "DataColumnCell", degitColor.DataColumnCell, 50),
      // 4 ChimeiInfo
      COLOUR(4, 9, "Command9(0)", "ChimeiBackColor", chimei.ChimeiBackColor),
      COLOUR(4, 9, "Command9(1)", "ChimeiForeColor", chimei.ChimeiForeColor),
      LIST(4, 9, "Combo3", "ChimeiFontMode", chimei.ChimeiFontMode, 5),
      CHECK(4, 9, "Check4", "ChimeiFontBold", chimei.ChimeiFontBold),
      // 5 SoundInfo
      TEXT(5, 10, "txtSelectSound(0)", "RouteSetSound", sound.RouteSetSound),
      TEXT(5, 10, "txtSelectSound(1)", "ResetSound", sound.ResetSound),
      OPTION(5, 11, "Option2(0)", "StepSoundAlways", sound.StepSoundAlways, kStepChoice),
      OPTION(5, 11, "Option2(1)", "StepSoundByColumn", sound.StepSoundByColumn, kStepChoice),
      OPTION_EARLY(5, 11, "Option6(0)", "StepSoundSync", sound.StepSoundSync, kStepPlay),
      OPTION_EARLY(5, 11, "Option6(1)", "StepSoundAsync", sound.StepSoundAsync, kStepPlay),
      TEXT(5, 11, "txtSelectSound(7)", "StepSound", sound.StepSound),
      LIST(5, 11, "Combo1", "StepSoundColumn", sound.StepSoundColumn, 150),
      TEXT(5, 11, "txtSelectSound(8)", "StepSound1", sound.StepSound1),
      TEXT(5, 11, "txtSelectSound(9)", "StepSound2", sound.StepSound2),
      TEXT(5, 11, "txtSelectSound(10)", "StepSound3", sound.StepSound3),
      OPTION(5, 12, "Option2(2)", "PreTapeSoundAlways", sound.PreTapeSoundAlways, kTapeChoice),
      OPTION(5, 12, "Option2(3)", "PreTapeSoundByFlag", sound.PreTapeSoundByFlag, kTapeChoice),
      OPTION_EARLY(5, 12, "Option7(0)", "PreTapeSoundSync", sound.PreTapeSoundSync, kTapePlay),
      OPTION_EARLY(5, 12, "Option7(1)", "PreTapeSoundAsync", sound.PreTapeSoundAsync, kTapePlay),
      TEXT(5, 12, "txtSelectSound(3)", "PreTapeSound", sound.PreTapeSound),
      TEXT(5, 12, "txtSelectSound(4)", "PreTapeSound1", sound.PreTapeSound1),
      TEXT(5, 12, "txtSelectSound(5)", "PreTapeSound2", sound.PreTapeSound2),
      TEXT(5, 12, "txtSelectSound(6)", "PreTapeSound3", sound.PreTapeSound3),
      // 6 SeirikenInfo: the ticket page moves these itself
      CHECK(6, 13, "chkUseSeiriPrev", "UseSeiriPrev", seiriken.UseSeiriPrev),
      TEXT(6, 13, "txtSeiriPlgDir", "SeiriPlgFile", seiriken.SeiriPlgFile),
      OPTION(6, 13, "Option4(0)", "DateSystemPrint", seiriken.DateSystemPrint, kTicketDate),
      OPTION(6, 13, "Option4(1)", "DateSystemRoute", seiriken.DateSystemRoute, kTicketDate),
      OPTION(6, 13, "Option4(2)", "DateFixed", seiriken.DateFixed, kTicketDate),
      TEXT(6, 13, "Label10", "FixedDate", seiriken.FixedDate),
      // 7 CtlInfo: the console's own values
      INT16(7, "CtlFrameMode", ctl.CtlFrameMode),
      INT32(7, "ChimeiSpeed", ctl.ChimeiSpeed),
      INT32(7, "ChimeiScrollWait", ctl.ChimeiScrollWait),
      INT16(7, "LateNightFare", ctl.LateNightFare),
      INT16(7, "SeiriPrevOpen", ctl.SeiriPrevOpen),
      INT32(7, "CtlLeft", ctl.CtlLeft),
      INT32(7, "CtlTop", ctl.CtlTop),
      // 8 FormPos
      INT32(8, "PanelLeft", formPos.PanelLeft),
      INT32(8, "PanelTop", formPos.PanelTop),
  };
}

#undef TEXT
#undef COLOUR
#undef I16
#undef CHECK
#undef LIST
#undef OPTION
#undef OPTION_EARLY
#undef INT16
#undef INT32

}  // namespace

const std::vector<Field>& All() {
  static const std::vector<Field> fields = build();
  return fields;
}

}  // namespace SettingsFields
