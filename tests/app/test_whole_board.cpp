// The assembled board on the bundled sample: route 12 set from the keypad, the announcement
// tape stepping the data, and the ticket plug-in drawing the preview at every stop.
#include "BoardFixture.h"
#include "app/Program.h"
#include "route/DataIo.h"
#include "console/SeirikenPrev.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "plugin/SeirikenPage.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAbstractSlider>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString kPlugins = QStringLiteral(K31_SOURCE_DIR "/data/plugins/");
using boardtest::kSample;

struct WholeBoard : boardtest::BoardTest {
  template <typename T = QPushButton>
  T* find(const QString& name) {
    T* w = ctl().findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
};

}  // namespace

TEST_F(WholeBoard, TapeStepsTheDataAlongTheSampleRoute) {
  setRoute12();
  ASSERT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_EQ(panel().ChimeiCtl()->currentName(), QStringLiteral("駅前"));
  QGroupBox* tape = ctl().grpM_Tape();
  EXPECT_TRUE(tape->isEnabled());
  EXPECT_EQ(tape->title(), QStringLiteral("音合使用可"));
  auto* next = tape->findChild<QPushButton*>(QStringLiteral("cmdTapeNext"));
  ASSERT_NE(next, nullptr);
  next->click();  // the welcome, not linked
  EXPECT_EQ(program->ride().route().CurrentIndex, 0);
  next->click();  // "次は、市役所前です。" steps the data
  EXPECT_EQ(program->ride().route().CurrentIndex, 1);
  EXPECT_EQ(panel().ChimeiCtl()->currentName(), QStringLiteral("市役所前"));
  ASSERT_EQ(boardtest::QuietVoice::spoken.size(), 2);
  EXPECT_TRUE(boardtest::QuietVoice::spoken[1].contains(QStringLiteral("市役所前")));

  // Display clear takes the tape frame out of reach, and brings it back.
  find<QCheckBox>(QStringLiteral("Check1"))->click();
  EXPECT_FALSE(ctl().grpM_Tape()->isEnabled());
  find<QCheckBox>(QStringLiteral("Check1"))->click();
  EXPECT_TRUE(ctl().grpM_Tape()->isEnabled());
}

TEST_F(WholeBoard, PluginDrawsTheTicketAndFillsTheCompanyList) {
  SeirikenPage* page = &program->seirikenPage();
  stubs.dialogs.nextFile = kPlugins + QStringLiteral("Barcode.4SP");
  page->chkUseSeiriPrev->click();
  page->Command1_Click();
  ASSERT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_GT(ctl().Combo1()->count(), 0);
  EXPECT_EQ(ctl().Combo1()->currentIndex(), -1);

  setRoute12();
  const QImage first = ctl().picSeirikenPrev()->image();
  int dark = 0;
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x)
      if (qGray(first.pixel(x, y)) < 80) ++dark;
  EXPECT_GT(dark, 200);  // text, frame and bars drawn on the white paper

  find(QStringLiteral("Command2_1"))->click();  // データ送り
  EXPECT_NE(ctl().picSeirikenPrev()->image(), first);  // a new stop, a new ticket

  // Preview off: the area is cleared and nothing is drawn.
  page->chkUseSeiriPrev->click();
  find(QStringLiteral("Command2_1"))->click();
  const QImage blank = ctl().picSeirikenPrev()->image();
  for (int y = 0; y < blank.height(); y += 3)
    for (int x = 0; x < blank.width(); x += 3) ASSERT_EQ(blank.pixel(x, y), qRgb(255, 255, 255));
}

TEST_F(WholeBoard, EveryControlOfBothWindowsHasAnAccessibleName) {
  for (QWidget* root : {static_cast<QWidget*>(&ctl()), static_cast<QWidget*>(&panel()),
                        static_cast<QWidget*>(&program->options())}) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractSlider*>(w) || qobject_cast<QListWidget*>(w) ||
                           qobject_cast<QLineEdit*>(w) || qobject_cast<M_Degit*>(w);
      // Unnamed widgets are Qt's own insides (a list's scroll bars, say).
      if (!control || w->objectName().isEmpty() ||
          w->objectName().startsWith(QLatin1String("qt_")))
        continue;
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
      EXPECT_NE(w->accessibleName(), w->objectName()) << w->objectName().toStdString();
    }
  }
  EXPECT_EQ(ctl().findChild<QWidget*>(QStringLiteral("List2_0"))->accessibleName(),
            QStringLiteral("系統番号 1桁目"));
  EXPECT_EQ(ctl().Check4()->accessibleName(), QStringLiteral("整理券プレビューを開きます"));
}

TEST_F(WholeBoard, ARepeatedCloseRequestAsksOnlyOnce) {
  // The window manager asks again while the question is still open.
  struct Reentrant : ApiLib::MessageBoxService {
    frmCtl* console = nullptr;
    int asked = 0;
    ApiLib::MsgResult show(QWidget*, const ApiLib::MessageRequest&) override {
      ++asked;
      if (asked == 1) console->close();
      return ApiLib::MsgResult::No;
    }
  } boxes;
  boxes.console = &ctl();
  ApiLib::setMessageBoxService(&boxes);
  ctl().show();
  EXPECT_FALSE(ctl().close());
  EXPECT_EQ(boxes.asked, 1);
  EXPECT_TRUE(ctl().isVisible());
  ApiLib::setMessageBoxService(&stubs.boxes);
}
