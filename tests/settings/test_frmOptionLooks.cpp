// "表示の見た目..." on the digit page: a look fills the colour buttons (the live settings), which
// the user can then change one by one; "OK" puts them on the panel as any colour would.
#include "test_frmOptionFixture.h"

#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "settings/Looks.h"
#include "settings/frmOptionWidgets.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

class OptionLooks : public OptionDialogTest {
protected:
  // The button, then the look in the list it opens.
  void choose(const QString& look) {
    click(QStringLiteral("cmdLooks"));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->objectName(), QStringLiteral("mnuLooks"));
    for (QAction* a : menu->actions())
      if (a->text() == look) {
        a->trigger();
        menu->close();
        return;
      }
    menu->close();
    FAIL() << "no look " << look.toStdString();
  }
  uint32_t colour(const char* button) { return find<ColorButton>(QLatin1String(button))->color(); }
};

}  // namespace

TEST_F(OptionLooks, ALookFillsTheColourButtonsAndOnlyThose) {
  showPage(2);
  auto* button = find<QPushButton>(QStringLiteral("cmdLooks"));
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), QStringLiteral("表示の見た目..."));
  QStringList offered;
  for (QAction* a : find<QMenu>(QStringLiteral("mnuLooks"))->actions()) offered << a->text();
  QStringList names;
  for (const Look& look : Looks::All()) names << look.name;
  EXPECT_EQ(offered, names);
  const SettingsRecord before = settings();
  for (const Look& look : Looks::All()) {
    SCOPED_TRACE(look.name.toStdString());
    choose(look.name);
    EXPECT_EQ(colour("Command8_0"), look.degitBack);
    EXPECT_EQ(colour("Command8_1"), look.degitUnlit);
    EXPECT_EQ(colour("Command8_2"), look.degitLit);
    EXPECT_EQ(colour("Command5_0"), look.labels[0]);
    EXPECT_EQ(colour("Command5_2"), look.labels[2]);
    EXPECT_EQ(colour("Command9_0"), look.chimeiBack);
    EXPECT_EQ(colour("Command9_1"), look.chimeiFore);
    // The buttons are the live settings, and the preview follows them at once.
    SettingsRecord want = before;
    Looks::Apply(look, want);
    EXPECT_EQ(settings(), want);
    auto* preview = find<M_Degit>(QStringLiteral("M_Degit1"));
    EXPECT_EQ(preview->BackColor(), look.degitBack);
    EXPECT_EQ(preview->DegitForeColor(), look.degitLit);
  }
  // "既定" after another look gives back exactly the colours the board started with.
  choose(Looks::LedRed);
  choose(Looks::Default);
  EXPECT_EQ(settings(), before);
}

TEST_F(OptionLooks, TheUserChangesALooksColourAsBeforeAndOkShowsItOnThePanel) {
  showPage(2);
  choose(Looks::LedAmber);
  stubs.dialogs.nextColorResult = 1;
  stubs.dialogs.nextColor = 0x3060FF;
  click(QStringLiteral("Command8_2"));
  EXPECT_EQ(settings().degitColor.DegitForeColor, 0x3060FFu);
  EXPECT_EQ(Looks::Matching(settings()), nullptr);
  panel().Degit(12)->setValue(120);
  click(QStringLiteral("Command4"));
  QApplication::processEvents();
  const Look& amber = *Looks::Find(Looks::LedAmber);
  EXPECT_EQ(panel().Degit(12)->BackColor(), amber.degitBack);
  EXPECT_EQ(panel().Degit(12)->BaseForeColor(), amber.degitUnlit);
  EXPECT_EQ(panel().Degit(12)->DegitForeColor(), 0x3060FFu);
  EXPECT_GT(countColor(panel().Degit(12)->face(), 0x3060FF), 0);
  EXPECT_EQ(panel().ChimeiCtl()->BackColor(), amber.chimeiBack);
  EXPECT_EQ(panel().ChimeiCtl()->ForeColor(), amber.chimeiFore);
  EXPECT_EQ(panel().lblSeiriNum(3)->palette().color(QPalette::WindowText),
            ApiLib::ColorFromBgr(amber.labels[0]));  // the backlight is OFF
}
