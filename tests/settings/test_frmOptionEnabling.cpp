// The options dialog's enabling rules: the same for the user's clicks and for loaded settings.
#include "test_frmOptionFixture.h"

#include "controls/M_Degit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>

namespace {

using OptionEnabling = OptionDialogTest;

struct Rule {
  const char* box;
  QStringList dependents;
};
const Rule kRules[] = {
    {"Check1", {QStringLiteral("Frame3")}},
    {"Check3_0", {QStringLiteral("Combo4_0"), QStringLiteral("Check3_4")}},
    {"Check3_1", {QStringLiteral("Combo4_1")}},
    {"Check3_2", {QStringLiteral("Combo4_2")}},
    {"Check3_3", {QStringLiteral("Combo4_3"), QStringLiteral("Combo4_4")}},
};

TEST_F(OptionEnabling, DesignStateBeforeAnySettingsAreLoaded) {
  // The model defaults turned the ticket-number labels on; everything else is as designed.
  EXPECT_TRUE(find<QCheckBox>(QStringLiteral("Check1"))->isChecked());
  EXPECT_TRUE(find(QStringLiteral("Frame3"))->isEnabled());
  for (int i = 0; i <= 4; ++i) {
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("Check3_%1").arg(i))->isChecked()) << i;
    EXPECT_FALSE(find(QStringLiteral("Combo4_%1").arg(i))->isEnabled()) << i;
  }
  EXPECT_FALSE(find(QStringLiteral("Check3_4"))->isEnabled());
  for (int k = 0; k < 3; ++k) {
    QWidget* frame = find(QStringLiteral("Frame6_%1").arg(k));
    EXPECT_TRUE(frame->isHidden());
    EXPECT_FALSE(frame->isEnabled());
  }
  for (const char* name : {"Option3_0", "Option3_7", "Option3_3", "Option3_4", "Option2_0",
                           "Option2_2", "Option6_1", "Option7_0", "Option5_1"})
    EXPECT_TRUE(find<QRadioButton>(QLatin1String(name))->isChecked()) << name;
}

TEST_F(OptionEnabling, ClickingACheckBoxSwitchesItsDependents) {
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.box);
    auto* box = find<QCheckBox>(QLatin1String(rule.box));
    showPage(QLatin1String(rule.box) == QLatin1String("Check1") ? 1 : 2);
    for (int round = 0; round < 2; ++round) {
      // A real mouse click on the box's indicator.
      const bool before = box->isChecked();
      mouseClick(box, QPoint(8, box->height() / 2));
      ASSERT_NE(box->isChecked(), before);
      for (const QString& name : rule.dependents)
        EXPECT_EQ(find(name)->isEnabled(), box->isChecked()) << name.toStdString();
    }
  }
}

TEST_F(OptionEnabling, PerStatePanelFramesFollowTheAutomaticChoice) {
  showPage(1);
  auto frames = [this](bool shownAndEnabled) {
    for (int k = 0; k < 3; ++k) {
      QWidget* frame = find(QStringLiteral("Frame6_%1").arg(k));
      EXPECT_EQ(frame->isVisible(), shownAndEnabled) << k;
      EXPECT_EQ(frame->isEnabled(), shownAndEnabled) << k;
    }
  };
  auto* manual = find<QRadioButton>(QStringLiteral("Option3_1"));
  mouseClick(manual, QPoint(8, manual->height() / 2));
  EXPECT_TRUE(manual->isChecked());
  frames(true);
  // Choosing a user picture inside a frame leaves the frames alone.
  click(QStringLiteral("Option3_2"));
  frames(true);
  click(QStringLiteral("Option3_0"));
  frames(false);
}

TEST_F(OptionEnabling, LoadedSettingsSetTheSameStates) {
  SettingsRecord& live = settings();
  live.panel.UseSeiriNumAuto = 0;
  live.degitColor.ShowStopOrder = 1;
  live.degitColor.StopOrderCell = 7;
  live.degitColor.ShowDataColumn = 1;
  live.degitColor.DataColumnIndex = 149;
  live.panel.PanelAuto = 0;
  live.panel.PanelManual = kOptionOn;
  dlg().refreshFromLive();
  EXPECT_FALSE(find(QStringLiteral("Frame3"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("Combo4_0"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("Check3_4"))->isEnabled());
  EXPECT_FALSE(find(QStringLiteral("Combo4_1"))->isEnabled());
  EXPECT_FALSE(find(QStringLiteral("Combo4_2"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("Combo4_3"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("Combo4_4"))->isEnabled());
  EXPECT_EQ(find<QComboBox>(QStringLiteral("Combo4_0"))->currentIndex(), 7);
  EXPECT_EQ(find<QComboBox>(QStringLiteral("Combo4_4"))->currentText(), QStringLiteral("150"));
  for (int k = 0; k < 3; ++k) {
    EXPECT_FALSE(find(QStringLiteral("Frame6_%1").arg(k))->isHidden()) << k;
    EXPECT_TRUE(find(QStringLiteral("Frame6_%1").arg(k))->isEnabled()) << k;
  }

  // And back: a second load with the opposite values.
  live.panel.UseSeiriNumAuto = 1;
  live.degitColor.ShowStopOrder = 0;
  live.degitColor.ShowDataColumn = 0;
  live.degitColor.ShowRouteNum = 1;
  live.panel.PanelAuto = kOptionOn;
  live.panel.PanelManual = 0;
  dlg().refreshFromLive();
  EXPECT_TRUE(find(QStringLiteral("Frame3"))->isEnabled());
  EXPECT_FALSE(find(QStringLiteral("Combo4_0"))->isEnabled());
  EXPECT_FALSE(find(QStringLiteral("Check3_4"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("Combo4_2"))->isEnabled());
  EXPECT_FALSE(find(QStringLiteral("Combo4_3"))->isEnabled());
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(find(QStringLiteral("Frame6_%1").arg(k))->isHidden()) << k;
}

TEST_F(OptionEnabling, GreyedCheckBoxFromAFileCountsAsOn) {
  settings().panel.UseSeiriNumAuto = 2;
  dlg().refreshFromLive();
  auto* check1 = find<QCheckBox>(QStringLiteral("Check1"));
  EXPECT_EQ(check1->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(find(QStringLiteral("Frame3"))->isEnabled());
  EXPECT_EQ(settings().panel.UseSeiriNumAuto, 2);
  // The user's click makes it a plain on/off box again.
  check1->click();
  EXPECT_FALSE(check1->isTristate());
  EXPECT_NE(check1->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(settings().panel.UseSeiriNumAuto, check1->isChecked() ? 1 : 0);
}

TEST_F(OptionEnabling, ValueAListCannotHoldStopsTheLoadAtThatValue) {
  struct Case {
    const char* what;
    std::function<void(SettingsRecord&)> set;
    bool fits;
  };
  const Case cases[] = {
      {"label mode 11", [](SettingsRecord& r) { r.panel.SeiriNumMode = 11; }, true},
      {"label mode 12", [](SettingsRecord& r) { r.panel.SeiriNumMode = 12; }, false},
      {"label mode -2", [](SettingsRecord& r) { r.panel.SeiriNumMode = -2; }, false},
      {"no font mode", [](SettingsRecord& r) { r.chimei.ChimeiFontMode = -1; }, true},
      {"font mode 5", [](SettingsRecord& r) { r.chimei.ChimeiFontMode = 5; }, false},
      {"cell 50", [](SettingsRecord& r) { r.degitColor.SeiriNumCell = 49; }, true},
      {"cell 51", [](SettingsRecord& r) { r.degitColor.SeiriNumCell = 50; }, false},
      {"column 151", [](SettingsRecord& r) { r.sound.StepSoundColumn = 150; }, false},
      {"check box 3", [](SettingsRecord& r) { r.panel.SeiriNumZeroPad = 3; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings() = SettingsRecord::DesignDefaults();
    dlg().refreshFromLive();
    SettingsRecord& live = settings();
    live.dataDir.FareDataDir = QStringLiteral("/srv/運賃");  // the first value of the transfer
    live.sound.PreTapeSound3 = QStringLiteral("/srv/last.wav");  // the last one
    c.set(live);
    if (c.fits) {
      EXPECT_NO_THROW(dlg().refreshFromLive());
      EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtSelectSound_6"))->text(), QStringLiteral("/srv/last.wav"));
      continue;
    }
    try {
      dlg().refreshFromLive();
      ADD_FAILURE() << "no error";
    } catch (const OptionValueError& e) {
      EXPECT_EQ(e.code(), 380);
      EXPECT_STREQ(e.what(), "プロパティの値が不正です。");
    }
    // Values before the bad one are in the controls, the ones after are not, and settings() says
    // what the controls show.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("Text2_0"))->text(), QStringLiteral("/srv/運賃"));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("txtSelectSound_6"))->text().isEmpty());
    EXPECT_TRUE(settings().sound.PreTapeSound3.isEmpty());
    EXPECT_EQ(settings().panel.SeiriNumMode, find<QComboBox>(QStringLiteral("Combo2"))->currentIndex());
    EXPECT_EQ(settings().chimei.ChimeiFontMode, find<QComboBox>(QStringLiteral("Combo3"))->currentIndex());
    EXPECT_EQ(settings().degitColor.SeiriNumCell, find<QComboBox>(QStringLiteral("Combo4_1"))->currentIndex());
    EXPECT_EQ(settings().sound.StepSoundColumn, find<QComboBox>(QStringLiteral("Combo1"))->currentIndex());
    EXPECT_EQ(settings().panel.SeiriNumZeroPad, find<QCheckBox>(QStringLiteral("Check2"))->isChecked() ? 1 : 0);
  }
}

TEST_F(OptionEnabling, SetOptionInfoGivesThePreviewTheLoadedDigitColours) {
  settings().degitColor.DegitBackColor = 0x102030;
  settings().degitColor.DegitBaseForeColor = 0x405060;
  settings().degitColor.DegitForeColor = 0x0000FF;
  dlg().SetOptionInfo();
  auto* preview = find<M_Degit>(QStringLiteral("M_Degit1"));
  EXPECT_EQ(preview->BackColor(), 0x102030u);
  EXPECT_EQ(preview->BaseForeColor(), 0x405060u);
  EXPECT_EQ(preview->DegitForeColor(), 0x0000FFu);
  EXPECT_GT(countColor(preview->face(), 0x0000FF), 0);
  EXPECT_EQ(preview->DegitSize(), 0);
}

}  // namespace
