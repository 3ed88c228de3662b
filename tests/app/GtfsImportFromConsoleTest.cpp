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
#include "sound/mdlM_Tape.h"
#include "TestSupport.h"

#include <QAction>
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

TEST(GtfsImportFromConsole, RightClickImportsAndSetsTheRoute) {
  testsupport::Stubs stubs;
  const SettingsRecord saved = Live();
  QTemporaryDir tmp;
  Live().dataDir.FareDataDir = tmp.filePath(QStringLiteral("fares"));
  Live().dataDir.TapeDataDir = tmp.filePath(QStringLiteral("tapes"));
  mdlM_Tape::Reset();
  mdlM_Tape::setVoiceFactory([] { return std::make_unique<QuietVoice>(); });
  const QString zip = gtfstest::SampleZip(tmp);
  {
    testsupport::LampTestClock rideClock;
    Program program(&rideClock.clock);
    rideClock.waits = &stubs.waits.waits;
    rideClock.follow(program.ride());
    program.Start();
    frmCtl& console = program.console();

    // The right click anywhere on the console's own surface opens its menu.
    const QPoint at(8, console.height() - 8);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, console.mapToGlobal(at));
    QApplication::sendEvent(&console, &click);
    QMenu* menu = console.MnuConsole();
    ASSERT_TRUE(menu->isVisible());
    QAction* import = menu->findChild<QAction*>(QStringLiteral("MnuGtfsImport"));
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->text(), QStringLiteral("GTFS-JPから取り込む(&G)..."));
    menu->hide();

    // The dialog is modal: drive it from inside its own event loop.
    bool drove = false;
    std::function<void()> drive = [&] {
      auto* dialog = qobject_cast<GtfsImportDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        QTimer::singleShot(10, drive);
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
    QTimer::singleShot(0, drive);
    import->trigger();
    ASSERT_TRUE(drove);

    // Set as the operator would key it in: route 00057, section 1, the first stop showing.
    EXPECT_EQ(console.Label2(0)->text(), QStringLiteral("00057"));
    EXPECT_EQ(program.ride().route().RouteNo, QStringLiteral("00057"));
    EXPECT_EQ(program.ride().route().RecordCount, 21);
    EXPECT_EQ(program.ride().route().CurrentIndex, 0);
    EXPECT_EQ(program.panel().ChimeiCtl()->currentName(), QStringLiteral("川崎駅西口"));
    EXPECT_EQ(mdlM_Tape::TapeCount(), 21);
    EXPECT_TRUE(stubs.waits.waits.contains(3000)) << "the lamp test of a route setting";
    ASSERT_EQ(stubs.boxes.shown.size(), 1) << "only the offer to set the route";
  }
  mdlM_Tape::Reset();
  mdlM_Tape::setVoiceFactory({});
  Live() = saved;
}
