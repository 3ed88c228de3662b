// The options dialog's 61 values between the settings record and the live settings: their
// order, the three side effects on the way, and a list index outside its list.
#include "settings/OptionTransfer.h"

#include "settings/SettingsFiles.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using OptionTransfer::Hooks;
using OptionTransfer::Value;

namespace {

// The order of the transfer, control by control.
const QStringList kControls = {
    "Text2(0)", "Text2(1)", "Check1", "Command5(0)", "Command5(1)", "Command5(2)", "Combo2",
    "Check2", "Option3(0)", "Option3(1)", "Option3(7)", "Option3(6)", "Option3(3)",
    "Option3(2)", "Option3(4)", "Option3(5)", "txtSelectPanel(0)", "txtSelectPanel(1)",
    "txtSelectPanel(2)", "Command8(0)", "Command8(1)", "Command8(2)", "Check3(0)", "Combo4(0)",
    "Check3(4)", "Check3(1)", "Combo4(1)", "Check3(2)", "Combo4(2)", "Check3(3)", "Combo4(4)",
    "Combo4(3)", "Command9(0)", "Command9(1)", "Combo3", "Check4", "txtSelectSound(0)",
    "txtSelectSound(1)", "Option6(0)", "Option6(1)", "Option2(0)", "Option2(1)",
    "txtSelectSound(7)", "Combo1", "txtSelectSound(8)", "txtSelectSound(9)",
    "txtSelectSound(10)", "Option7(0)", "Option7(1)", "Option2(2)", "Option2(3)",
    "txtSelectSound(3)", "txtSelectSound(4)", "txtSelectSound(5)", "txtSelectSound(6)",
    "chkUseSeiriPrev", "txtSeiriPlgDir", "Option4(0)", "Option4(1)", "Option4(2)", "Label10",
};

// Everything the hooks saw, in order: a control name, or "<backlight>", "<preview>",
// "<plugin:path>".
struct Trace {
  QStringList events;
  Hooks hooks() {
    Hooks h;
    h.valueSet = [this](const Value& v) { events << QString::fromLatin1(v.control); };
    h.afterPanelPaths = [this] { events << "<backlight>"; };
    h.afterInfoNumbers = [this] { events << "<preview>"; };
    h.setPlgin = [this](const QString& p) { events << "<plugin:" + p + ">"; };
    return h;
  }
};

// The 61 values only: what the dialog carries, and nothing else of the record.
SettingsRecord sixtyOneOf(const SettingsRecord& r) {
  SettingsRecord only;
  OptionTransfer::GetOptionInfo(r, only);
  return only;
}

}  // namespace

TEST(OptionTransfer, MovesSixtyOneValuesInTheDialogsOrderWithItsSideEffects) {
  const auto& order = OptionTransfer::Order();
  ASSERT_EQ(int(order.size()), 61);
  for (int i = 0; i < 61; ++i) {
    EXPECT_EQ(QString::fromLatin1(order[size_t(i)].control), kControls[i]) << i + 1;
    EXPECT_EQ(order[size_t(i)].number, i + 1);
  }

  const SettingsRecord ini = settingsfiles::HandBuiltRecord();
  SettingsRecord live = SettingsRecord::DesignDefaults();
  Trace trace;
  // A side effect sees every value before it already in the live settings.
  Hooks h = trace.hooks();
  h.afterInfoNumbers = [&] {
    trace.events << "<preview>";
    EXPECT_EQ(live.degitColor.DegitForeColor, ini.degitColor.DegitForeColor);
    EXPECT_EQ(live.degitColor.DataColumnCell, ini.degitColor.DataColumnCell);
    EXPECT_NE(live.chimei.ChimeiBackColor, ini.chimei.ChimeiBackColor);  // item 9: not yet
  };
  const IniError e = OptionTransfer::SetOptionInfo(ini, live, h);
  ASSERT_TRUE(e.ok());

  QStringList want = kControls;
  want.insert(19, "<backlight>");  // after txtSelectPanel(2)
  want.insert(33, "<preview>");    // after Combo4(3), counting the one above
  want << "<plugin:整理券.4SP>";
  EXPECT_EQ(trace.events, want);

  EXPECT_TRUE(sixtyOneOf(live) == sixtyOneOf(ini));
  // What is not one of the 61 stays where it was.
  EXPECT_EQ(live.ctl.ChimeiSpeed, 1);
  EXPECT_EQ(live.CustColors[3], 0u);

  // And back: the same 61 values, nothing converted, nothing else touched.
  SettingsRecord back;
  back.ctl.CtlLeft = 77;
  OptionTransfer::GetOptionInfo(live, back);
  EXPECT_TRUE(back.dataDir == ini.dataDir && back.panel == ini.panel && back.sound == ini.sound &&
              back.degitColor == ini.degitColor && back.chimei == ini.chimei &&
              back.seiriken == ini.seiriken);
  EXPECT_EQ(back.ctl.CtlLeft, 77);
}

TEST(OptionTransfer, ListIndexOutsideItsListStopsTheTransferThere) {
  struct Case {
    const char* control;
    int size;
    std::function<int16_t&(SettingsRecord&)> field;
  };
  const Case cases[] = {
      {"Combo2", 12, [](SettingsRecord& r) -> int16_t& { return r.panel.SeiriNumMode; }},
      {"Combo4(0)", 50, [](SettingsRecord& r) -> int16_t& { return r.degitColor.StopOrderCell; }},
      {"Combo4(1)", 50, [](SettingsRecord& r) -> int16_t& { return r.degitColor.SeiriNumCell; }},
      {"Combo4(2)", 50, [](SettingsRecord& r) -> int16_t& { return r.degitColor.RouteNumCell; }},
      {"Combo4(4)", 150, [](SettingsRecord& r) -> int16_t& { return r.degitColor.DataColumnIndex; }},
      {"Combo4(3)", 50, [](SettingsRecord& r) -> int16_t& { return r.degitColor.DataColumnCell; }},
      {"Combo3", 5, [](SettingsRecord& r) -> int16_t& { return r.chimei.ChimeiFontMode; }},
      {"Combo1", 150, [](SettingsRecord& r) -> int16_t& { return r.sound.StepSoundColumn; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    for (int bad : {c.size, c.size + 1, -2, 32767, -32768}) {
      SettingsRecord ini = settingsfiles::HandBuiltRecord();
      c.field(ini) = int16_t(bad);
      SettingsRecord live = SettingsRecord::DesignDefaults();
      Trace trace;
      const IniError e = OptionTransfer::SetOptionInfo(ini, live, trace.hooks());
      EXPECT_EQ(e.number, 380) << bad;
      EXPECT_EQ(e.description, QStringLiteral("プロパティの値が不正です。"));
      // The values before it are in, it and the rest are not, and no plug-in is loaded.
      ASSERT_FALSE(trace.events.isEmpty());
      const int stop = int(kControls.indexOf(QString::fromLatin1(c.control)));
      QStringList reached = trace.events;
      reached.removeAll("<backlight>");
      reached.removeAll("<preview>");
      EXPECT_EQ(reached, kControls.mid(0, stop)) << bad;
      SettingsRecord defaults = SettingsRecord::DesignDefaults();
      EXPECT_EQ(c.field(live), c.field(defaults));
      EXPECT_FALSE(trace.events.last().startsWith("<plugin"));
      EXPECT_EQ(live.dataDir.FareDataDir, ini.dataDir.FareDataDir);
      EXPECT_EQ(live.seiriken.SeiriPlgFile, SettingsRecord::DesignDefaults().seiriken.SeiriPlgFile);
    }
    // The last entry and "none" are in the list.
    for (int good : {c.size - 1, -1, 0}) {
      SettingsRecord ini = settingsfiles::HandBuiltRecord();
      c.field(ini) = int16_t(good);
      SettingsRecord live;
      EXPECT_TRUE(OptionTransfer::SetOptionInfo(ini, live).ok()) << good;
      EXPECT_EQ(c.field(live), good);
    }
  }
}

TEST(OptionTransfer, CheckBoxesTakeOffOnGreyedAndNothingElse) {
  for (int v : {0, 1, 2}) {
    SettingsRecord ini, live;
    ini.chimei.ChimeiFontBold = int16_t(v);
    ASSERT_TRUE(OptionTransfer::SetOptionInfo(ini, live).ok()) << v;
    EXPECT_EQ(live.chimei.ChimeiFontBold, v);
  }
  for (int v : {3, -1, 255}) {
    SettingsRecord ini = settingsfiles::HandBuiltRecord(), live;
    ini.panel.SeiriNumZeroPad = int16_t(v);
    EXPECT_EQ(OptionTransfer::SetOptionInfo(ini, live).number, 380) << v;
    EXPECT_EQ(live.panel.SeiriNumMode, ini.panel.SeiriNumMode);  // the value just before
    EXPECT_EQ(live.panel.SeiriNumZeroPad, 0);
  }
}

TEST(OptionTransfer, OptionButtonsStaySelectedOnePerGroup) {
  SettingsRecord ini, live = SettingsRecord::DesignDefaults();
  // Both of a pair on, a stray 1, and a group left with nothing on.
  ini.panel.PanelAuto = -1;
  ini.panel.PanelManual = -1;
  ini.sound.StepSoundSync = 1;
  ini.seiriken.DateSystemRoute = 0;
  ASSERT_TRUE(OptionTransfer::SetOptionInfo(ini, live).ok());
  EXPECT_EQ(live.panel.PanelAuto, 0);  // the later button of the group wins, as on the dialog
  EXPECT_EQ(live.panel.PanelManual, -1);
  EXPECT_EQ(live.sound.StepSoundSync, -1);
  EXPECT_EQ(live.sound.StepSoundAsync, 0);
  EXPECT_EQ(live.seiriken.DateSystemPrint, 0);
  EXPECT_EQ(live.seiriken.DateSystemRoute, 0);
  EXPECT_EQ(live.seiriken.DateFixed, 0);
}

TEST(OptionTransfer, TheLoaderLearnsHowTheDialogsTransferEnded) {
  SettingsRecord ini = settingsfiles::HandBuiltRecord();
  SettingsRecord live = SettingsRecord::DesignDefaults();
  ini.sound.StepSoundColumn = 150;
  OptionTransfer::SetOptionInfo(ini, live, Hooks{});
  EXPECT_EQ(OptionTransfer::TakeLastSetError().number, 380);
  EXPECT_TRUE(OptionTransfer::TakeLastSetError().ok());  // taken once
  EXPECT_EQ(live.sound.ResetSound, QStringLiteral("reset.mp3"));

  ini.sound.StepSoundColumn = 0;
  OptionTransfer::SetOptionInfo(ini, live, Hooks{});
  EXPECT_TRUE(OptionTransfer::TakeLastSetError().ok());
  live.dataDir.FareDataDir = QStringLiteral("/変わった");
  OptionTransfer::GetOptionInfo(live, ini);
  EXPECT_EQ(ini.dataDir.FareDataDir, QStringLiteral("/変わった"));
}
