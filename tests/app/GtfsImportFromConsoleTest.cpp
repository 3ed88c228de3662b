// The import reached the way an operator reaches it: a right click on the console, the menu's
// "GTFS-JPから取り込む", the dialog the owner opens, and the route it wrote set at once.
#include "BoardFixture.h"
#include "app/Program.h"
#include "route/DataIo.h"
#include "console/GtfsImportDialog.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "gtfs/GtfsFixtures.h"
#include "panel/Form1.h"
#include "settings/SettingsRecord.h"
#include "sound/Speech.h"
#include "ride/Ride.h"
#include "sound/mdlM_Tape.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using boardtest::QuietVoice;


namespace {

// Opens the console's menu with a right click and imports route 00057 of the sample feed from
// the dialog it opens, answering yes to setting it. False when the dialog never came.
bool importFromTheMenu(frmCtl& console, const QString& zip, testsupport::Stubs& stubs) {
  // The right click anywhere on the console's own surface opens its menu.
  const QPoint at(8, console.height() - 8);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, console.mapToGlobal(at));
  QApplication::sendEvent(&console, &click);
  QMenu* menu = console.MnuConsole();
  EXPECT_TRUE(menu->isVisible());
  QAction* import = menu->findChild<QAction*>(QStringLiteral("MnuGtfsImport"));
  if (!import) {
    ADD_FAILURE() << "no import in the console's menu";
    return false;
  }
  EXPECT_EQ(import->text(), QStringLiteral("GTFS-JPから取り込む(&G)..."));
  menu->hide();

  // The dialog is modal: drive it from inside its own event loop. The timers die with this
  // call, so a dialog that never came leaves nothing to fire in a later test.
  QObject scope;
  bool drove = false;
  std::function<void()> drive = [&] {
    auto* dialog = qobject_cast<GtfsImportDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(10, &scope, drive);
      return;
    }
    drove = true;
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("GTFS-JPから取り込む"));
    dialog->OpenFeed(zip);
    QElapsedTimer t;
    t.start();
    while (dialog->reading() && t.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(2);
    }
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("routes"));
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    dialog->findChild<QLineEdit*>(QStringLiteral("routeNo"))->setText(QStringLiteral("00057"));
    stubs.boxes.answers = {ApiLib::MsgResult::Yes};
    dialog->findChild<QPushButton*>(QStringLiteral("write"))->click();
    if (dialog->isVisible()) dialog->reject();  // never leave the test inside exec()
  };
  QTimer::singleShot(0, &scope, drive);
  import->trigger();
  return drove;
}

class GtfsImportFromConsole : public ::testing::Test {
protected:
  testsupport::Stubs stubs;
  QTemporaryDir tmp;
  QString zip;
  DataDirInfo dirs;  // where the program's settings point

  void SetUp() override {
    dirs.FareDataDir = tmp.filePath(QStringLiteral("fares"));
    dirs.TapeDataDir = tmp.filePath(QStringLiteral("tapes"));
    zip = gtfstest::SampleZip(tmp);
  }
};

}  // namespace

TEST_F(GtfsImportFromConsole, RightClickImportsAndSetsTheRoute) {
  testsupport::LampTestClock rideClock;
  Program program(&rideClock.clock);
  program.settings().dataDir = dirs;
  program.tape().setVoiceFactory([] { return std::make_unique<QuietVoice>(); });
  rideClock.waits = &stubs.waits.waits;
  rideClock.follow(program.ride());
  program.Start();
  frmCtl& console = program.console();
  ASSERT_TRUE(importFromTheMenu(console, zip, stubs));

  // Set as the operator would key it in: route 00057, section 1, the first stop showing.
  EXPECT_EQ(console.Label2(0)->text(), QStringLiteral("00057"));
  EXPECT_EQ(program.ride().route().RouteNo, QStringLiteral("00057"));
  EXPECT_EQ(program.ride().route().RecordCount, 21);
  EXPECT_EQ(program.ride().route().CurrentIndex, 0);
  EXPECT_EQ(program.panel().ChimeiCtl()->currentName(), QStringLiteral("川崎駅西口"));
  EXPECT_EQ(program.tape().TapeCount(), 21);
  EXPECT_TRUE(stubs.waits.waits.contains(3000)) << "the lamp test of a route setting";
  ASSERT_EQ(stubs.boxes.shown.size(), 1) << "only the offer to set the route";
}

TEST_F(GtfsImportFromConsole, AnImportWhileTheDisplayIsClearedLeavesTheBoardDark) {
  // The operator cleared the display of route 12, then imported a route from the menu: the
  // route is written, but the board stays dark and the operator is told why it was not set.
  QFile::copy(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"), tmp.filePath(QStringLiteral("12.hy3")));
  dirs.FareDataDir = tmp.path();
  testsupport::LampTestClock rideClock;
  Program program(&rideClock.clock);
  program.settings().dataDir = dirs;
  program.tape().setVoiceFactory([] { return std::make_unique<QuietVoice>(); });
  rideClock.follow(program.ride());
  program.Start();
  Ride& ride = program.ride();
  ASSERT_TRUE(ride.setRoute(QStringLiteral("12"), QStringLiteral("1")));
  ASSERT_TRUE(ride.stepForward());
  frmCtl& console = program.console();
  auto* clear = console.findChild<QCheckBox*>(QStringLiteral("Check1"));
  ASSERT_NE(clear, nullptr);
  clear->click();
  ASSERT_TRUE(ride.displayCleared());
  ASSERT_TRUE(program.panel().ChimeiCtl()->currentName().isEmpty());

  ASSERT_TRUE(importFromTheMenu(console, zip, stubs));
  EXPECT_TRUE(QFile::exists(DataIo::FareFilePath(tmp.path(), QStringLiteral("00057"))));
  EXPECT_TRUE(clear->isChecked());
  EXPECT_TRUE(ride.displayCleared());
  EXPECT_EQ(ride.route().RouteNo, QStringLiteral("12"));
  EXPECT_EQ(ride.position(), 2);
  EXPECT_TRUE(program.panel().ChimeiCtl()->currentName().isEmpty()) << "the strip stays dark";
  EXPECT_FALSE(console.findChild<QPushButton*>(QStringLiteral("Command2_1"))->isEnabled());
  ASSERT_EQ(stubs.boxes.shown.size(), 2) << "the offer to set the route, then why it was not";
  EXPECT_TRUE(stubs.boxes.shown.last().text.contains(QStringLiteral("表示消去中です")));
  EXPECT_FALSE(ride.stepForward());
  EXPECT_EQ(ride.position(), 2);
}
