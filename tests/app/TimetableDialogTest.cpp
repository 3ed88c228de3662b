// "時刻表で運行" on the assembled board: opened by its key, a trip run through the window at
// sixty times on the board's simulated clock, the strip under each stop the ride steps to, a
// hand step that pauses it and 再開 that goes on without stepping twice.
#include "BoardFixture.h"

#include "console/TimetableDialog.h"
#include "input/KeyMap.h"
#include "ride/Ride.h"
#include "ride/TimetableRide.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace boardtest;

namespace {

struct TimetableDialogTest : BoardTest {
  QTemporaryDir fares;
  void SetUp() override {
    BoardTest::SetUp();
    QFile::copy(kSample + "12.hy3", fares.filePath("12.hy3"));
    QFile t(fares.filePath("12.times.csv"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("trip_id,service_id,headsign,駅前,市役所前,中央通り,県立病院前,本町二丁目,図書館・美術館前,山下公園,"
            "東高校前,緑ヶ丘団地,運動公園入口,北町車庫\n"
            "M1,平日,北町車庫,07:00:00,07:02:00,07:04:00,07:04:00,07:06:00,07:08:00,07:10:00,07:12:00,07:14:00,"
            "07:16:00,07:18:00\n"
            "M2,平日,北町車庫,09:00:00,09:02:00,09:04:00,09:06:00,09:08:00,09:10:00,09:12:00,09:14:00,09:16:00,"
            "09:18:00,09:20:00\n");
    t.close();
    program->settings().dataDir.FareDataDir = fares.path();
  }
  TimetableDialog* dialog() { return ctl().findChild<TimetableDialog*>(QStringLiteral("TimetableDialog")); }
  template <class W>
  W* in(const char* name) {
    W* w = dialog()->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

}  // namespace

TEST_F(TimetableDialogTest, RunsATripThroughTheWindowAndTheOperatorTakesOver) {
  setRoute12();
  ASSERT_EQ(program->ride().position(), 1);
  ctl().DoKeyAction(KeyAction::Timetable);
  ASSERT_NE(dialog(), nullptr);
  ASSERT_TRUE(dialog()->isVisible());
  auto* trips = in<QComboBox>("cboTrip");
  ASSERT_EQ(trips->count(), 2);
  EXPECT_EQ(trips->itemText(0), QStringLiteral("07:00 北町車庫 (平日)"));
  trips->setCurrentIndex(0);
  in<QRadioButton>("optSimulated")->setChecked(true);
  in<QComboBox>("cboSpeed")->setCurrentIndex(5);  // x60

  // What the panel shows at each step the ride takes.
  QStringList strips;
  TimetableRide& driver = program->timetableRide();
  QObject::connect(&driver, &TimetableRide::stepTaken, [&](int, const QString&) { strips << strip(); });
  in<QPushButton>("cmdStart")->click();
  EXPECT_EQ(driver.state(), TimetableRide::State::Running);
  dialog()->refresh();
  EXPECT_EQ(in<QLabel>("lblNextStop")->text(), QStringLiteral("市役所前"));
  EXPECT_EQ(in<QLabel>("lblNextTime")->text(), QStringLiteral("07:00:00"));
  EXPECT_FALSE(in<QPushButton>("cmdResume")->isEnabled());

  // Two steps on the clock, then the operator's own "データ送り".
  while (strips.size() < 2) rideClock.clock.advance(100);
  EXPECT_EQ(strips, (QStringList{"市役所前", "中央通り"}));
  key("Command2_1")->click();
  EXPECT_EQ(driver.state(), TimetableRide::State::Paused);
  dialog()->refresh();
  EXPECT_TRUE(in<QLabel>("lblStatus")->text().contains(QStringLiteral("一時停止")));
  EXPECT_TRUE(in<QPushButton>("cmdResume")->isEnabled());
  rideClock.clock.advance(60000);
  EXPECT_EQ(program->ride().position(), 4);

  in<QPushButton>("cmdResume")->click();
  EXPECT_EQ(driver.state(), TimetableRide::State::Running);
  for (int i = 0; i < 20000 && driver.state() == TimetableRide::State::Running; ++i) rideClock.clock.advance(100);
  EXPECT_EQ(driver.state(), TimetableRide::State::Ended);
  EXPECT_EQ(program->ride().position(), 11);
  EXPECT_EQ(strips, (QStringList{"市役所前", "中央通り", "本町二丁目", "図書館・美術館前", "山下公園", "東高校前",
                                 "緑ヶ丘団地", "運動公園入口", "北町車庫"}))
      << "one step a stop, none twice after 再開";
}
