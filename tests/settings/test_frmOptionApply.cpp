// "OK" applies the dialog to the panel: digit colours, ticket-number labels, the strip. Until
// then the panel keeps what it had, while the dialog's preview digit follows at once.
#include "test_frmOptionFixture.h"

#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "settings/frmOptionWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <functional>

namespace {

class OptionApply : public OptionDialogTest {
protected:
  void SetUp() override {
    OptionDialogTest::SetUp();
    program->SetProp();  // what start-up ends with
    // A fare in one cell so that the lit colour shows on the panel.
    panel().Degit(12)->setValue(120);
  }
  void pressOk() {
    click(QStringLiteral("Command4"));
    QApplication::processEvents();
  }
  void chooseColour(const char* button, uint32_t bgr) {
    stubs.dialogs.nextColorResult = 1;
    stubs.dialogs.nextColor = bgr;
    click(QLatin1String(button));
  }
  M_Degit* preview() { return find<M_Degit>(QStringLiteral("M_Degit1")); }
  static QColor textColour(QLabel* l) { return l->palette().color(QPalette::WindowText); }
};

TEST_F(OptionApply, DigitColourShowsInThePreviewAtOnceAndOnThePanelAtOk) {
  const uint32_t back = 0x00FF00, unlit = 0xFF0000, lit = 0x0000FF;
  showPage(2);
  chooseColour("Command8_0", back);
  chooseColour("Command8_1", unlit);
  chooseColour("Command8_2", lit);
  for (uint32_t c : {back, unlit, lit}) {
    EXPECT_GT(countColor(preview()->face(), c), 0) << std::hex << c;
    EXPECT_EQ(countColor(panel().Degit(12)->face(), c), 0) << std::hex << c;
  }
  EXPECT_TRUE(dlg().isVisible());

  pressOk();
  EXPECT_FALSE(dlg().isVisible());
  for (uint32_t c : {back, unlit, lit}) EXPECT_GT(countColor(panel().Degit(12)->face(), c), 0) << std::hex << c;
  // A dark cell shows the background and the unlit segments in the new colours.
  EXPECT_GT(countColor(panel().Degit(50)->face(), back), 0);
  EXPECT_GT(countColor(panel().Degit(50)->face(), unlit), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(panel().TimeDegit(i)->BackColor(), back);
    EXPECT_EQ(panel().TimeDegit(i)->BaseForeColor(), unlit);
    EXPECT_EQ(panel().TimeDegit(i)->DegitForeColor(), lit);
  }
}

TEST_F(OptionApply, EveryWayOfLeavingTheDialogAppliesAsOkDoes) {
  struct Way {
    const char* name;
    std::function<void()> leave;
  };
  const Way ways[] = {
      {"OK", [this] { pressOk(); }},
      {"Escape", [this] { pressKey(&dlg(), Qt::Key_Escape); }},
      {"the title bar's close", [this] { dlg().close(); }},
  };
  uint32_t lit = 0x0000F0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    lit += 0x000100;  // a new colour each time, so each way has something to apply
    showPage(2);
    chooseColour("Command8_2", lit);
    EXPECT_EQ(countColor(panel().Degit(12)->face(), lit), 0);
    way.leave();
    QApplication::processEvents();
    EXPECT_FALSE(dlg().isVisible());
    EXPECT_GT(countColor(panel().Degit(12)->face(), lit), 0);
  }
}

TEST_F(OptionApply, CancelledDigitColourStillRefreshesThePreview) {
  stubs.dialogs.nextColorResult = 0;
  preview()->setBackColor(0x123456);  // anything the preview should not keep
  click(QStringLiteral("Command8_0"));
  EXPECT_EQ(preview()->BackColor(), find<ColorButton>(QStringLiteral("Command8_0"))->color());
}

TEST_F(OptionApply, LabelModeAndZeroPadNumberThePanelAtOk) {
  struct Case {
    int mode;
    bool zeroPad;
    const char16_t* label1;
    const char16_t* label2;
    const char16_t* label50;
  };
  const Case cases[] = {
      {0, false, u"１", u"２", u"５０"},     {1, true, u"００", u"０１", u"４９"},
      {3, false, u"な し", u"２", u"５０"}, {4, true, u"無 券", u"０１", u"４９"},
      {10, false, u"", u"１", u"４９"},     {0, true, u"０１", u"０２", u"５０"},
  };
  auto* combo2 = find<QComboBox>(QStringLiteral("Combo2"));
  auto* check2 = find<QCheckBox>(QStringLiteral("Check2"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const QString before = panel().lblSeiriNum(2)->text();
    combo2->setCurrentIndex(c.mode);
    if (check2->isChecked() != c.zeroPad) check2->click();
    EXPECT_EQ(panel().lblSeiriNum(2)->text(), before);  // nothing moves before "OK"
    dlg().show();
    pressOk();
    EXPECT_EQ(panel().lblSeiriNum(1)->text(), QString::fromUtf16(c.label1));
    EXPECT_EQ(panel().lblSeiriNum(2)->text(), QString::fromUtf16(c.label2));
    EXPECT_EQ(panel().lblSeiriNum(50)->text(), QString::fromUtf16(c.label50));
  }
}

TEST_F(OptionApply, AutomaticLabelsOffHidesThemAtOk) {
  click(QStringLiteral("Check1"));
  EXPECT_FALSE(panel().lblSeiriNum(7)->isHidden());
  pressOk();
  for (int i = 1; i <= 50; ++i) EXPECT_TRUE(panel().lblSeiriNum(i)->isHidden()) << i;
  click(QStringLiteral("Check1"));
  pressOk();
  for (int i = 1; i <= 50; ++i) EXPECT_FALSE(panel().lblSeiriNum(i)->isHidden()) << i;
}

TEST_F(OptionApply, LabelColourFollowsTheBacklightState) {
  chooseColour("Command5_0", 0x0000FF);
  chooseColour("Command5_1", 0x00FF00);
  EXPECT_NE(textColour(panel().lblSeiriNum(3)), QColor(255, 0, 0));
  pressOk();
  // The console starts with the backlight OFF.
  ASSERT_EQ(program->console().selectedBacklight(), 0);
  EXPECT_EQ(textColour(panel().lblSeiriNum(3)), QColor(255, 0, 0));
  EXPECT_EQ(textColour(panel().lblSeiriNum(50)), QColor(255, 0, 0));
  program->console().Option4(1)->click();
  EXPECT_EQ(textColour(panel().lblSeiriNum(3)), QColor(0, 255, 0));
  pressOk();
  EXPECT_EQ(textColour(panel().lblSeiriNum(3)), QColor(0, 255, 0));
}

TEST_F(OptionApply, StripTakesColoursFontModeAndBoldAtOk) {
  ChimeiCtl_A* strip = panel().ChimeiCtl();
  showPage(3);
  chooseColour("Command9_0", 0x203040);
  chooseColour("Command9_1", 0x00FF00);
  find<QComboBox>(QStringLiteral("Combo3"))->setCurrentIndex(2);
  click(QStringLiteral("Check4"));
  EXPECT_NE(strip->BackColor(), 0x203040u);
  EXPECT_FALSE(strip->FontBold());
  pressOk();
  EXPECT_EQ(strip->BackColor(), 0x203040u);
  EXPECT_EQ(strip->ForeColor(), 0x00FF00u);
  EXPECT_EQ(strip->FontMode(), 2);
  EXPECT_TRUE(strip->FontBold());
  const QImage shown = strip->grab().toImage();
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, 2), ApiLib::ColorFromBgr(0x203040));
  // Only a checked box (1) makes the glyphs bold; a greyed one does not.
  settings().chimei.ChimeiFontBold = 2;
  dlg().refreshFromLive();
  pressOk();
  EXPECT_FALSE(strip->FontBold());
}

TEST_F(OptionApply, OkWithoutChangesReappliesEverything) {
  // Someone else touched the panel since the last "OK".
  for (int i = 1; i <= 50; ++i) panel().Degit(i)->setBackColor(0x010101);
  panel().TimeDegit(0)->setDegitForeColor(0x020202);
  panel().lblSeiriNum(1)->setText(QStringLiteral("X"));
  panel().lblSeiriNum(9)->hide();
  QPalette pal = panel().lblSeiriNum(9)->palette();
  pal.setColor(QPalette::WindowText, Qt::magenta);
  panel().lblSeiriNum(9)->setPalette(pal);
  panel().ChimeiCtl()->setBackColor(0x030303);
  panel().ChimeiCtl()->setFontBold(true);

  pressOk();
  const SettingsRecord& s = settings();
  EXPECT_GT(countColor(panel().Degit(5)->face(), s.degitColor.DegitBackColor), 0);
  EXPECT_EQ(countColor(panel().Degit(5)->face(), 0x010101), 0);
  EXPECT_EQ(panel().TimeDegit(0)->DegitForeColor(), s.degitColor.DegitForeColor);
  EXPECT_EQ(panel().lblSeiriNum(1)->text(), QStringLiteral("１"));
  EXPECT_FALSE(panel().lblSeiriNum(9)->isHidden());
  EXPECT_EQ(textColour(panel().lblSeiriNum(9)), ApiLib::ColorFromBgr(s.panel.SeiriNumColor[0]));
  EXPECT_EQ(panel().ChimeiCtl()->BackColor(), s.chimei.ChimeiBackColor);
  EXPECT_FALSE(panel().ChimeiCtl()->FontBold());
}

}  // namespace
