// What the console's "設定..." leaves on the board when the options dialog closes: the strip
// redrawn (empty while the display is cleared) and the ticket preview drawn with the plug-in the
// dialog now holds.
#include "BoardFixture.h"
#include "console/SeirikenPrev.h"
#include "controls/M_Degit.h"
#include "plugin/SeirikenPage.h"

#include <QCheckBox>

namespace {

using SettingsButton = boardtest::BoardTest;

TEST_F(SettingsButton, ClearedDisplayStaysEmptyUntilItIsTurnedOn) {
  setRoute12();
  const QString stop = strip();
  ASSERT_FALSE(stop.isEmpty());
  ASSERT_FALSE(panel().Degit(1)->shownText().trimmed().isEmpty());

  ctl().Check1()->click();  // 表示消去
  ASSERT_TRUE(strip().isEmpty());
  useSettingsButton({});
  EXPECT_TRUE(strip().isEmpty()) << "the strip shows " << strip().toStdString();
  EXPECT_TRUE(panel().Degit(1)->shownText().trimmed().isEmpty());

  ctl().Check1()->click();  // the display back on
  EXPECT_EQ(strip(), stop);
  EXPECT_FALSE(panel().Degit(1)->shownText().trimmed().isEmpty());

  // With the display on, the settings button still redraws the strip with the stop.
  useSettingsButton({});
  EXPECT_EQ(strip(), stop);
}

TEST_F(SettingsButton, PluginChosenInTheDialogDrawsTheCurrentStopAtOnce) {
  setRoute12();
  ASSERT_EQ(darkPixels(ctl().picSeirikenPrev()->image()), 0);  // the preview is off
  useSettingsButton([this] {
    SeirikenPage& page = program->seirikenPage();
    page.chkUseSeiriPrev->click();
    stubs.dialogs.nextFile = QStringLiteral(K31_SOURCE_DIR "/data/plugins/Barcode.4SP");
    page.Command1->click();
  });
  ASSERT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_GT(darkPixels(ctl().picSeirikenPrev()->image()), 200)
      << "the ticket of the current stop is not drawn";
}

TEST_F(SettingsButton, PreviewStaysBlankWithoutARoute) {
  useSettingsButton([this] {
    SeirikenPage& page = program->seirikenPage();
    page.chkUseSeiriPrev->click();
    stubs.dialogs.nextFile = QStringLiteral(K31_SOURCE_DIR "/data/plugins/Barcode.4SP");
    page.Command1->click();
  });
  EXPECT_EQ(darkPixels(ctl().picSeirikenPrev()->image()), 0);
  EXPECT_TRUE(strip().isEmpty());
}

}  // namespace
