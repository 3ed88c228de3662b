// OptionTransfer: the order of the 61 values, as a table of accessors into the record.
#include "settings/OptionTransfer.h"

namespace OptionTransfer {
namespace {

struct Slot {
  Value value;
  QString& (*text)(SettingsRecord&) = nullptr;
  int16_t& (*i16)(SettingsRecord&) = nullptr;
  uint32_t& (*colour)(SettingsRecord&) = nullptr;
};

// Groups of option buttons: selecting one clears the rest, as on the dialog.
enum Group {
  kNone = 0,
  kPanelMode,    // Option3(0), (1)
  kPanelOff,     // Option3(7), (6)
  kPanelOn1,     // Option3(3), (2)
  kPanelOn2,     // Option3(4), (5)
  kStepPlay,     // Option6
  kStepChoice,   // Option2(0), (1)
  kTapePlay,     // Option7
  kTapeChoice,   // Option2(2), (3)
  kTicketDate,   // Option4
};

#define TEXT(item, ctl, name, path) \
  Slot{{0, item, ctl, name, Kind::Text, 0, kNone}, [](SettingsRecord& r) -> QString& { return r.path; }}
#define COLOUR(item, ctl, name, path)                                           \
  Slot{{0, item, ctl, name, Kind::Colour, 0, kNone}, nullptr, nullptr,           \
       [](SettingsRecord& r) -> uint32_t& { return r.path; }}
#define CHECK(item, ctl, name, path)                 \
  Slot{{0, item, ctl, name, Kind::Check, 0, kNone}, nullptr, \
       [](SettingsRecord& r) -> int16_t& { return r.path; }}
#define OPTION(item, ctl, name, path, group)          \
  Slot{{0, item, ctl, name, Kind::Option, 0, group}, nullptr, \
       [](SettingsRecord& r) -> int16_t& { return r.path; }}
#define LIST(item, ctl, name, path, size)                  \
  Slot{{0, item, ctl, name, Kind::List, size, kNone}, nullptr, \
       [](SettingsRecord& r) -> int16_t& { return r.path; }}

std::vector<Slot> buildTable() {
  std::vector<Slot> s = {
      TEXT(1, "Text2(0)", "FareDataDir", dataDir.FareDataDir),
      TEXT(1, "Text2(1)", "TapeDataDir", dataDir.TapeDataDir),
      CHECK(2, "Check1", "UseSeiriNumAuto", panel.UseSeiriNumAuto),
      COLOUR(3, "Command5(0)", "SeiriNumColor(0)", panel.SeiriNumColor[0]),
      COLOUR(3, "Command5(1)", "SeiriNumColor(1)", panel.SeiriNumColor[1]),
      COLOUR(3, "Command5(2)", "SeiriNumColor(2)", panel.SeiriNumColor[2]),
      LIST(4, "Combo2", "SeiriNumMode", panel.SeiriNumMode, 12),
      CHECK(4, "Check2", "SeiriNumZeroPad", panel.SeiriNumZeroPad),
      OPTION(5, "Option3(0)", "PanelAuto", panel.PanelAuto, kPanelMode),
      OPTION(5, "Option3(1)", "PanelManual", panel.PanelManual, kPanelMode),
      OPTION(5, "Option3(7)", "PanelOffBuiltin", panel.PanelOffBuiltin, kPanelOff),
      OPTION(5, "Option3(6)", "PanelOffUser", panel.PanelOffUser, kPanelOff),
      OPTION(5, "Option3(3)", "PanelOn1Builtin", panel.PanelOn1Builtin, kPanelOn1),
      OPTION(5, "Option3(2)", "PanelOn1User", panel.PanelOn1User, kPanelOn1),
      OPTION(5, "Option3(4)", "PanelOn2Builtin", panel.PanelOn2Builtin, kPanelOn2),
      OPTION(5, "Option3(5)", "PanelOn2User", panel.PanelOn2User, kPanelOn2),
      TEXT(6, "txtSelectPanel(0)", "UserPanelFile(0)", panel.UserPanelFile[0]),
      TEXT(6, "txtSelectPanel(1)", "UserPanelFile(1)", panel.UserPanelFile[1]),
      TEXT(6, "txtSelectPanel(2)", "UserPanelFile(2)", panel.UserPanelFile[2]),
      COLOUR(7, "Command8(0)", "DegitBackColor", degitColor.DegitBackColor),
      COLOUR(7, "Command8(1)", "DegitBaseForeColor", degitColor.DegitBaseForeColor),
      COLOUR(7, "Command8(2)", "DegitForeColor", degitColor.DegitForeColor),
      CHECK(8, "Check3(0)", "ShowStopOrder", degitColor.ShowStopOrder),
      LIST(8, "Combo4(0)", "StopOrderCell", degitColor.StopOrderCell, 50),
      CHECK(8, "Check3(4)", "CountFromZero", degitColor.CountFromZero),
      CHECK(8, "Check3(1)", "ShowSeiriNum", degitColor.ShowSeiriNum),
      LIST(8, "Combo4(1)", "SeiriNumCell", degitColor.SeiriNumCell, 50),
      CHECK(8, "Check3(2)", "ShowRouteNum", degitColor.ShowRouteNum),
      LIST(8, "Combo4(2)", "RouteNumCell", degitColor.RouteNumCell, 50),
      CHECK(8, "Check3(3)", "ShowDataColumn", degitColor.ShowDataColumn),
      LIST(8, "Combo4(4)", "DataColumnIndex", degitColor.DataColumnIndex, 150),
      LIST(8, "Combo4(3)", "DataColumnCell", degitColor.DataColumnCell, 50),
      COLOUR(9, "Command9(0)", "ChimeiBackColor", chimei.ChimeiBackColor),
      COLOUR(9, "Command9(1)", "ChimeiForeColor", chimei.ChimeiForeColor),
      LIST(9, "Combo3", "ChimeiFontMode", chimei.ChimeiFontMode, 5),
      CHECK(9, "Check4", "ChimeiFontBold", chimei.ChimeiFontBold),
      TEXT(10, "txtSelectSound(0)", "RouteSetSound", sound.RouteSetSound),
      TEXT(10, "txtSelectSound(1)", "ResetSound", sound.ResetSound),
      // The dialog sets the playback buttons before the choice buttons; the file keeps the
      // choice first. Only the order of setting matters here.
      OPTION(11, "Option6(0)", "StepSoundSync", sound.StepSoundSync, kStepPlay),
      OPTION(11, "Option6(1)", "StepSoundAsync", sound.StepSoundAsync, kStepPlay),
      OPTION(11, "Option2(0)", "StepSoundAlways", sound.StepSoundAlways, kStepChoice),
      OPTION(11, "Option2(1)", "StepSoundByColumn", sound.StepSoundByColumn, kStepChoice),
      TEXT(11, "txtSelectSound(7)", "StepSound", sound.StepSound),
      LIST(11, "Combo1", "StepSoundColumn", sound.StepSoundColumn, 150),
      TEXT(11, "txtSelectSound(8)", "StepSound1", sound.StepSound1),
      TEXT(11, "txtSelectSound(9)", "StepSound2", sound.StepSound2),
      TEXT(11, "txtSelectSound(10)", "StepSound3", sound.StepSound3),
      OPTION(12, "Option7(0)", "PreTapeSoundSync", sound.PreTapeSoundSync, kTapePlay),
      OPTION(12, "Option7(1)", "PreTapeSoundAsync", sound.PreTapeSoundAsync, kTapePlay),
      OPTION(12, "Option2(2)", "PreTapeSoundAlways", sound.PreTapeSoundAlways, kTapeChoice),
      OPTION(12, "Option2(3)", "PreTapeSoundByFlag", sound.PreTapeSoundByFlag, kTapeChoice),
      TEXT(12, "txtSelectSound(3)", "PreTapeSound", sound.PreTapeSound),
      TEXT(12, "txtSelectSound(4)", "PreTapeSound1", sound.PreTapeSound1),
      TEXT(12, "txtSelectSound(5)", "PreTapeSound2", sound.PreTapeSound2),
      TEXT(12, "txtSelectSound(6)", "PreTapeSound3", sound.PreTapeSound3),
      CHECK(13, "chkUseSeiriPrev", "UseSeiriPrev", seiriken.UseSeiriPrev),
      TEXT(13, "txtSeiriPlgDir", "SeiriPlgFile", seiriken.SeiriPlgFile),
      OPTION(13, "Option4(0)", "DateSystemPrint", seiriken.DateSystemPrint, kTicketDate),
      OPTION(13, "Option4(1)", "DateSystemRoute", seiriken.DateSystemRoute, kTicketDate),
      OPTION(13, "Option4(2)", "DateFixed", seiriken.DateFixed, kTicketDate),
      TEXT(13, "Label10", "FixedDate", seiriken.FixedDate),
  };
  for (size_t i = 0; i < s.size(); ++i) s[i].value.number = int(i) + 1;
  return s;
}

#undef TEXT
#undef COLOUR
#undef CHECK
#undef OPTION
#undef LIST

const std::vector<Slot>& table() {
  static const std::vector<Slot> s = buildTable();
  return s;
}

// The accessors only hand out references; reading through them never writes.
SettingsRecord& readable(const SettingsRecord& r) { return const_cast<SettingsRecord&>(r); }

bool inRange(const Value& v, int16_t x) {
  switch (v.kind) {
    case Kind::Check: return x >= 0 && x <= 2;
    case Kind::List: return x >= -1 && x < v.listSize;
    default: return true;
  }
}

IniError& lastSetError() {
  static IniError e;
  return e;
}

}  // namespace

const std::vector<Value>& Order() {
  static const std::vector<Value> order = [] {
    std::vector<Value> o;
    for (const Slot& s : table()) o.push_back(s.value);
    return o;
  }();
  return order;
}

namespace {
IniError transfer(const SettingsRecord& ini, SettingsRecord& live, const Hooks& hooks) {
  SettingsRecord& from = readable(ini);
  const std::vector<Slot>& all = table();
  for (size_t i = 0; i < all.size(); ++i) {
    const Slot& s = all[i];
    const Value& v = s.value;
    switch (v.kind) {
      case Kind::Text: s.text(live) = s.text(from); break;
      case Kind::Colour: s.colour(live) = s.colour(from); break;
      case Kind::Check:
      case Kind::List: {
        const int16_t x = s.i16(from);
        if (!inRange(v, x)) return IniError::of(IniErrorNo::InvalidPropertyValue);
        s.i16(live) = x;
        break;
      }
      case Kind::Option: {
        const bool on = OptionSet(s.i16(from));
        if (on)
          for (const Slot& other : all)
            if (other.value.group == v.group && &other != &s) other.i16(live) = 0;
        s.i16(live) = OptionValue(on);
        break;
      }
    }
    if (hooks.valueSet) hooks.valueSet(v);
    const bool lastOfItem = i + 1 == all.size() || all[i + 1].value.item != v.item;
    if (lastOfItem && v.item == 6 && hooks.afterPanelPaths) hooks.afterPanelPaths();
    if (lastOfItem && v.item == 8 && hooks.afterInfoNumbers) hooks.afterInfoNumbers();
  }
  if (hooks.setPlgin) hooks.setPlgin(live.seiriken.SeiriPlgFile);
  return IniError::none();
}
}  // namespace

IniError SetOptionInfo(const SettingsRecord& ini, SettingsRecord& live, const Hooks& hooks) {
  lastSetError() = transfer(ini, live, hooks);
  return lastSetError();
}

void GetOptionInfo(const SettingsRecord& live, SettingsRecord& ini) {
  SettingsRecord& from = readable(live);
  for (const Slot& s : table()) {
    switch (s.value.kind) {
      case Kind::Text: s.text(ini) = s.text(from); break;
      case Kind::Colour: s.colour(ini) = s.colour(from); break;
      default: s.i16(ini) = s.i16(from); break;
    }
  }
}

IniError SetOptionInfo(const Hooks& hooks) {
  // A copy: a hook may well touch the record while the values move.
  const SettingsRecord ini = IniRecord();
  return SetOptionInfo(ini, Live(), hooks);
}

void GetOptionInfo() { GetOptionInfo(Live(), IniRecord()); }

IniError TakeLastSetError() {
  IniError e = lastSetError();
  lastSetError() = IniError::none();
  return e;
}

}  // namespace OptionTransfer
