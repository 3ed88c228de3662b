// A whole ride of the bundled route 12 driven through the ride alone, in a program that links
// the core library and nothing of the user interface: what every view would show is read from
// the ride's signals, as the panel, the console and the ticket preview read them.
#include "ride/Ride.h"
#include "settings/SettingsRecord.h"
#include "support/Clock.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <array>
#include <optional>

namespace {

// Everything a view keeps of the ride: the panel's cells and strip, the lamp test, the
// console's entry and switches, the ticket, the sounds and the tape.
struct Board {
  std::array<std::optional<DegitValue>, 51> cells;
  QString strip;
  bool lampTest = false;
  bool cleared = false;
  bool lateNight = false;
  Journey::Keypad entry;
  QStringList sounds;  // "channel path"
  QStringList tape;    // what the ride asked of the tape
  QStringList refusals;
  int ticketsDrawn = 0;
  int shown = 0;  // cell or strip changes

  void follow(Ride& ride) {
    QObject::connect(&ride, &Ride::cellsChanged, [this](const std::vector<DispDataPlan::CellWrite>& w) {
      for (const DispDataPlan::CellWrite& c : w) cells[size_t(c.cell)] = c.value;
      ++shown;
    });
    QObject::connect(&ride, &Ride::stripChanged, [this](const QString& s) {
      strip = s;
      ++shown;
    });
    QObject::connect(&ride, &Ride::lampTestStarted, [this] {
      lampTest = true;
      for (auto& c : cells) c = DegitValue(8888);
    });
    QObject::connect(&ride, &Ride::zerosShown, [this] {
      lampTest = false;
      for (auto& c : cells) c = DegitValue(0);
    });
    QObject::connect(&ride, &Ride::displayClearChanged, [this](bool on) { cleared = on; });
    QObject::connect(&ride, &Ride::lateNightChanged, [this](bool on) { lateNight = on; });
    QObject::connect(&ride, &Ride::entryChanged, [this](const Journey::Keypad& k) { entry = k; });
    QObject::connect(&ride, &Ride::ticketChanged, [this](const QImage&) { ++ticketsDrawn; });
    QObject::connect(&ride, &Ride::refused, [this](RideCommand, const QString& why) { refusals << why; });
    ride.setSoundPlayer([this](const QString& path, const QString& channel, bool, int) {
      sounds << channel + QLatin1Char(' ') + path;
    });
    RideTape t;
    t.load = [this](const QString& file) { tape << QStringLiteral("load ") + file; };
    t.next = [this] { tape << QStringLiteral("next"); };
    t.back = [this] { tape << QStringLiteral("back"); };
    t.stop = [this] { tape << QStringLiteral("stop"); };
    t.usable = [] { return true; };
    t.setEnabled = [this](bool on) { tape << (on ? QStringLiteral("on") : QStringLiteral("off")); };
    ride.setTape(std::move(t));
  }
  // The fares shown in cells 1..n.
  std::vector<int64_t> fares(int n) const {
    std::vector<int64_t> out;
    for (int i = 1; i <= n; ++i) out.push_back(cells[size_t(i)] ? cells[size_t(i)]->number() : -999);
    return out;
  }
};

SettingsRecord sampleSettings() {
  SettingsRecord s = SettingsRecord::DesignDefaults();
  s.dataDir.FareDataDir = QStringLiteral(K31_SOURCE_DIR "/data/sample");
  s.sound.RouteSetSound = QStringLiteral("route_set.wav");
  s.sound.ResetSound = QStringLiteral("click.wav");
  return s;
}

const char* const kStops[] = {"駅前",   "市役所前", "中央通り",   "県立病院前", "本町二丁目", "図書館・美術館前",
                              "山下公園", "東高校前", "緑ヶ丘団地", "運動公園入口", "北町車庫"};

// Every command a driver can give, each as a call that returns the ride's answer.
struct Command {
  const char* name;
  std::function<RideAnswer(Ride&)> give;
};
const std::vector<Command>& everyCommand() {
  static const std::vector<Command> all = {
      {"key", [](Ride& r) { return r.pressKey(3); }},
      {"take back", [](Ride& r) { return r.takeBack(); }},
      {"clear entry", [](Ride& r) { return r.clearEntry(); }},
      {"set route", [](Ride& r) { return r.setRoute(QStringLiteral("12"), QStringLiteral("1")); }},
      {"step forward", [](Ride& r) { return r.stepForward(); }},
      {"step back", [](Ride& r) { return r.stepBack(); }},
      {"late night", [](Ride& r) { return r.setLateNight(!r.lateNight()); }},
      {"tape next", [](Ride& r) { return r.tapeNext(); }},
      {"tape back", [](Ride& r) { return r.tapeBack(); }},
  };
  return all;
}

class WholeRide : public ::testing::Test {
protected:
  SettingsRecord settings = sampleSettings();
  SimulatedClock clock;
  Ride ride{settings, clock};
  Board board;

  void SetUp() override { board.follow(ride); }

  void setRoute12() {
    for (int key : {Journey::kKeyRoute, 1, 2, Journey::kKeySection, 1}) ASSERT_TRUE(ride.pressKey(key));
    ASSERT_TRUE(ride.setRoute());
    clock.advance(Ride::kLampTestMs);
  }
};

}  // namespace

TEST_F(WholeRide, SetRouteLampTestEveryStopLateNightClearAndBack) {
  // The keypad's entry, as the console's two displays show it.
  for (int key : {Journey::kKeyRoute, 1, 2, Journey::kKeySection, 1}) ASSERT_TRUE(ride.pressKey(key));
  EXPECT_EQ(board.entry.route, QStringLiteral("12"));
  EXPECT_EQ(board.entry.section, QStringLiteral("1"));
  EXPECT_FALSE(ride.can(RideCommand::StepForward)) << "no route yet";

  // リセット: the chime, the route's tape, then three seconds of lamp test that take nothing.
  ASSERT_TRUE(ride.setRoute());
  EXPECT_TRUE(board.lampTest);
  EXPECT_EQ(board.strip, QStringLiteral("系統設定"));
  EXPECT_EQ(board.fares(3), (std::vector<int64_t>{8888, 8888, 8888}));
  EXPECT_TRUE(board.sounds.contains(QStringLiteral("S1 route_set.wav")));
  EXPECT_EQ(board.tape, QStringList{QStringLiteral("load 12")});
  EXPECT_FALSE(ride.stepForward());
  EXPECT_EQ(board.refusals.last(), QStringLiteral("系統設定中です"));
  clock.advance(Ride::kLampTestMs - 1);
  EXPECT_TRUE(board.lampTest);
  EXPECT_TRUE(ride.settingRoute());
  clock.advance(1);
  EXPECT_FALSE(ride.settingRoute());
  EXPECT_EQ(board.strip, QStringLiteral("駅前"));
  EXPECT_EQ(board.fares(2), (std::vector<int64_t>{170, 0}));
  EXPECT_GE(board.ticketsDrawn, 1);

  // Every stop to the end: the cells of a stop always under its own name.
  for (int stop = 2; stop <= 11; ++stop) {
    SCOPED_TRACE(stop);
    ASSERT_TRUE(ride.stepForward());
    EXPECT_EQ(ride.position(), stop);
    EXPECT_EQ(board.strip, QString::fromUtf8(kStops[stop - 1]));
  }
  EXPECT_EQ(board.fares(11), (std::vector<int64_t>{410, 390, 360, 340, 310, 290, 270, 240, 220, 190, 170}));
  EXPECT_FALSE(ride.stepForward());
  EXPECT_EQ(ride.position(), 11);

  // Late night doubles the fares from the next stop shown.
  ASSERT_TRUE(ride.setLateNight(true));
  EXPECT_TRUE(board.lateNight);
  ASSERT_TRUE(ride.stepBack());
  EXPECT_EQ(board.strip, QStringLiteral("運動公園入口"));
  EXPECT_EQ(board.fares(10), (std::vector<int64_t>{780, 740, 680, 640, 580, 540, 500, 440, 400, 340}));
  ASSERT_TRUE(ride.setLateNight(false));

  // Display clear: nothing moves, the tape is off, and the stop comes back when it ends.
  ASSERT_TRUE(ride.setDisplayCleared(true));
  EXPECT_TRUE(board.cleared);
  EXPECT_EQ(board.tape.last(), QStringLiteral("off"));
  const int shown = board.shown;
  for (const Command& c : everyCommand()) {
    SCOPED_TRACE(c.name);
    const RideAnswer a = c.give(ride);
    EXPECT_FALSE(a);
    EXPECT_EQ(a.why, QStringLiteral("表示消去中です"));
  }
  EXPECT_EQ(board.shown, shown) << "nothing lit while the display is cleared";
  EXPECT_EQ(ride.position(), 10);
  ASSERT_TRUE(ride.setDisplayCleared(false));
  EXPECT_FALSE(board.cleared);
  EXPECT_EQ(board.tape.last(), QStringLiteral("on"));
  EXPECT_EQ(board.strip, QStringLiteral("運動公園入口"));
  EXPECT_EQ(board.fares(2), (std::vector<int64_t>{390, 370}));

  // Back to the first stop, and no further.
  for (int stop = 9; stop >= 1; --stop) ASSERT_TRUE(ride.stepBack());
  EXPECT_EQ(board.strip, QStringLiteral("駅前"));
  EXPECT_EQ(board.fares(2), (std::vector<int64_t>{170, 0}));
  EXPECT_FALSE(ride.stepBack());
  EXPECT_EQ(ride.position(), 1);
}

// At every stop, from either side, each step is offered exactly where it would move the board:
// what can() and available() say is what the step then does, with the same reason when it does
// not, and the controls are told whenever the answer changes.
TEST_F(WholeRide, EachStepIsOfferedExactlyWhereItWouldMove) {
  setRoute12();
  int told = 0;
  QObject::connect(&ride, &Ride::commandsChanged, [&] { ++told; });
  struct Way {
    const char* name;
    RideCommand command;
    RideAnswer (Ride::*give)();
    RideAnswer (Ride::*undo)();
    int by;
  };
  const Way ways[] = {{"forward", RideCommand::StepForward, &Ride::stepForward, &Ride::stepBack, 1},
                      {"back", RideCommand::StepBack, &Ride::stepBack, &Ride::stepForward, -1}};
  const auto offers = [&] { return std::pair(bool(ride.can(RideCommand::StepForward)), bool(ride.can(RideCommand::StepBack))); };
  // There (stop 1 to 11) and back again: every stop reached from each side.
  for (const Way& travel : ways) {
    for (int leg = 0; leg < 11; ++leg) {
      const int at = ride.position();
      SCOPED_TRACE(QStringLiteral("travelling %1, at stop %2").arg(QLatin1String(travel.name)).arg(at).toStdString());
      for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        const RideAnswer offered = ride.can(w.command);
        EXPECT_EQ(bool(ride.available(w.command)), bool(offered));
        const bool inside = at + w.by >= 1 && at + w.by <= 11;
        EXPECT_EQ(bool(offered), inside);
        const RideAnswer done = (ride.*w.give)();
        EXPECT_EQ(bool(done), bool(offered));
        EXPECT_EQ(done.why, offered.why);
        EXPECT_EQ(ride.position(), done ? at + w.by : at);
        if (done) ASSERT_TRUE((ride.*w.undo)());
        ASSERT_EQ(ride.position(), at);
      }
      if (!ride.can(travel.command)) break;
      const auto before = offers();
      const int toldBefore = told;
      ASSERT_TRUE((ride.*travel.give)());
      if (offers() != before) EXPECT_GT(told, toldBefore) << "the step buttons were not told";
    }
  }
  EXPECT_EQ(ride.position(), 1);
  EXPECT_EQ(ride.can(RideCommand::StepBack).why, QStringLiteral("これより前の停留所はありません"));
  while (ride.stepForward()) {}
  EXPECT_EQ(ride.position(), 11);
  EXPECT_EQ(ride.can(RideCommand::StepForward).why, QStringLiteral("これより先の停留所はありません"));
  EXPECT_EQ(board.refusals.last(), QStringLiteral("これより先の停留所はありません"));
}

TEST_F(WholeRide, AWindowOverTheBoardHoldsEveryCommandWhoeverSendsIt) {
  setRoute12();
  ride.hold(QStringLiteral("設定画面を開いています"));
  const int shown = board.shown;
  for (const Command& c : everyCommand()) {
    SCOPED_TRACE(c.name);
    const RideAnswer a = c.give(ride);
    EXPECT_FALSE(a);
    EXPECT_EQ(a.why, QStringLiteral("設定画面を開いています"));
  }
  EXPECT_FALSE(ride.setDisplayCleared(true));
  EXPECT_FALSE(board.cleared);
  EXPECT_EQ(board.shown, shown);
  EXPECT_EQ(ride.position(), 1);
  // What the controls show is unchanged under the window; the commands come back with it gone.
  EXPECT_TRUE(ride.available(RideCommand::StepForward));
  ride.release();
  EXPECT_TRUE(ride.stepForward());
  EXPECT_EQ(board.strip, QStringLiteral("市役所前"));
}

TEST_F(WholeRide, ARouteThatWillNotLoadKeepsTheRideThatRuns) {
  setRoute12();
  ASSERT_TRUE(ride.stepForward());
  QString message;
  QObject::connect(&ride, &Ride::problem, [&](const QString& m, const QString&) { message = m; });
  EXPECT_FALSE(ride.setRoute(QStringLiteral("99"), QStringLiteral("1")));
  EXPECT_FALSE(message.isEmpty());
  EXPECT_FALSE(ride.settingRoute());
  EXPECT_EQ(board.tape, QStringList{QStringLiteral("load 12")}) << "the running route's tape stays";
  EXPECT_EQ(board.strip, QStringLiteral("市役所前"));
  EXPECT_TRUE(ride.stepForward());
  EXPECT_EQ(board.strip, QStringLiteral("中央通り"));
}
