// RideStart: the command line's timetable ride.
#include "app/RideStart.h"

#include "app/LongOption.h"
#include "app/Program.h"
#include "ride/Ride.h"
#include "ride/RideLog.h"
#include "route/DataIo.h"
#include "settings/SettingsRecord.h"
#include "support/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace RideStart {

namespace {
constexpr int kFixedIntervalSeconds = 60;
const int kSpeeds[] = {1, 2, 5, 10, 30, 60};
}  // namespace

bool Take(const QString& name, bool hasValue, const QString& value, const QStringList& arguments, qsizetype& i,
          Request& r, QString& error) {
  const bool flag = name == QLatin1String("loop") || name == QLatin1String("quit-at-end");
  const bool valued = name == QLatin1String("ride") || name == QLatin1String("trip") || name == QLatin1String("at") ||
                      name == QLatin1String("speed") || name == QLatin1String("ride-log");
  if (!flag && !valued) return false;
  if (flag) {
    error = LongOption::RefuseValue(name, hasValue);
    (name == QLatin1String("loop") ? r.loop : r.quitAtEnd) = true;
    return true;
  }
  QString v;
  if (!LongOption::Take(name, hasValue, value, arguments, i, v, error)) return true;
  if (name == QLatin1String("ride")) {
    r.on = true;
    r.route = v;
  } else if (name == QLatin1String("trip")) {
    r.trip = v;
  } else if (name == QLatin1String("at")) {
    static const QRegularExpression clock(QStringLiteral("^\\d{1,2}:\\d{2}$"));
    int32_t s = 0;
    if (!clock.match(v).hasMatch() || !timetable::ParseTime(v + QStringLiteral(":00"), s) || s >= 48 * 3600)
      error = QStringLiteral("--at の時刻「%1」が読めません (例: 07:30)。").arg(v);
    r.at = v;
  } else if (name == QLatin1String("speed")) {
    bool ok = false;
    r.speed = v.toInt(&ok);
    if (!ok || std::find(std::begin(kSpeeds), std::end(kSpeeds), r.speed) == std::end(kSpeeds))
      error = QStringLiteral("--speed は 1、2、5、10、30、60 のどれかです (「%1」)。").arg(v);
  } else {
    r.log = v;
  }
  return true;
}

QString Check(const Request& r) {
  if (!r.on && (!r.trip.isEmpty() || !r.at.isEmpty() || r.speed || r.loop || !r.log.isEmpty() || r.quitAtEnd))
    return QStringLiteral("--trip、--at、--speed、--loop、--ride-log、--quit-at-end は --ride と使います。");
  if (!r.trip.isEmpty() && !r.at.isEmpty()) return QStringLiteral("--trip と --at はどちらか一つです。");
  if (r.on && r.route.trimmed().isEmpty()) return QStringLiteral("--ride には系統番号が必要です。");
  return QString();
}

QString Usage() {
  return QStringLiteral(
      "  --ride 系統 [--trip 便 | --at 時:分] [--speed N] [--loop] [--ride-log ファイル] [--quit-at-end]\n"
      "                 起動すると、系統を時刻表 (系統番号.times.csv) で運行します。--speed を付けると\n"
      "                 始発の少し前から N 倍速 (1, 2, 5, 10, 30, 60) で、付けないと今の時刻で運行します。\n");
}

Plan Prepare(const Request& r, const QString& fareDataDir, const QDateTime& now) {
  Plan p;
  DataIo::RouteData route;
  DataIo::LoadRequest load;
  load.routeNo = r.route.trimmed();
  load.enteredSection = 1;
  load.fareDataDir = fareDataDir;
  const DataIo::LoadResult loaded = DataIo::LoadRoute(route, load);
  if (!loaded.ok()) {
    p.why = QStringLiteral("系統「%1」を運行できません: %2").arg(r.route, QString(loaded.message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    return p;
  }
  QStringList stops;
  for (int i = 1; i <= route.RecordCount; ++i) stops << route.table(i).Chimei;

  int32_t at = -1;
  if (!r.at.isEmpty()) timetable::ParseTime(r.at + QStringLiteral(":00"), at);
  const QString path = timetable::TimetablePath(fareDataDir, load.routeNo);
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    const timetable::ReadResult read = timetable::ReadTimetable(path, stops);
    if (!read.ok()) {
      p.why = QStringLiteral("系統「%1」の時刻表を使えません: %2").arg(r.route, read.problems.firstError()->text());
      return p;
    }
    p.table = read.table;
  } else {
    // Without a table the bus leaves its first stop at the time asked for (or at once) and
    // each stop a minute after the last.
    const int32_t first = at >= 0 ? at : now.time().msecsSinceStartOfDay() / 1000 + 60;
    p.table = timetable::FixedInterval(stops, first, kFixedIntervalSeconds);
    if (p.table.trips.empty()) {
      p.why = QStringLiteral("系統「%1」には停留所が 2 つ以上ありません").arg(r.route);
      return p;
    }
  }
  const std::vector<timetable::Trip>& trips = p.table.trips;
  if (!r.trip.isEmpty()) {
    for (size_t i = 0; i < trips.size() && p.trip < 0; ++i)
      if (trips[i].id == r.trip) p.trip = int(i);
    if (p.trip < 0) p.why = QStringLiteral("便「%1」は系統「%2」の時刻表にありません").arg(r.trip, r.route);
  } else {
    // --at, or else the time of day: the first trip leaving then or later.
    const int32_t from = at >= 0 ? at : now.time().msecsSinceStartOfDay() / 1000;
    for (size_t i = 0; i < trips.size() && p.trip < 0; ++i)
      if (trips[i].firstDeparture() >= from) p.trip = int(i);
    if (p.trip < 0 && at < 0) p.trip = 0;  // after the last trip of the day: the first, tomorrow
    if (p.trip < 0) p.why = QStringLiteral("系統「%1」に %2 以降に出る便はありません").arg(r.route, r.at);
  }
  p.options.realTime = r.speed == 0;
  p.options.speed = r.speed ? r.speed : 1;
  p.options.loop = r.loop;
  return p;
}

QString Start(Program& program, const Request& r) {
  if (!r.on) return QString();
  Plan p = Prepare(r, program.settings().dataDir.FareDataDir, program.clock().now());
  if (!p.why.isEmpty()) return p.why;
  TimetableRide& driver = program.timetableRide();
  if (!r.log.isEmpty()) {
    const QString why = program.rideLog().open(r.log);
    if (!why.isEmpty()) return why;
    driver.setLog(&program.rideLog());
  }
  driver.setTable(std::move(p.table), r.route.trimmed());
  if (RideAnswer a = driver.start(p.trip, p.options); !a)
    return QStringLiteral("系統「%1」を運行できません: %2").arg(r.route, a.why);
  if (r.quitAtEnd)
    QObject::connect(&driver, &TimetableRide::changed, &program, [&program, &driver] {
      if (driver.state() == TimetableRide::State::Ended) program.Shutdown();
    });
  return QString();
}

RideAnswer CanRemote(const TimetableRide& driver, const Ride& ride, web::TripCommand command) {
  using State = TimetableRide::State;
  switch (command) {
    case web::TripCommand::Start:
      if (driver.state() == State::Paused) return RideAnswer::yes();
      if (driver.active()) return RideAnswer::no(QStringLiteral("時刻表で運行中です"));
      if (!ride.route().loaded()) return RideAnswer::no(QStringLiteral("系統が設定されていません"));
      return RideAnswer::yes();
    case web::TripCommand::Pause:
      return driver.active() ? RideAnswer::yes() : RideAnswer::no(QStringLiteral("時刻表で運行していません"));
    case web::TripCommand::None: break;
  }
  return RideAnswer::no(QStringLiteral("unknown command"));
}

RideAnswer Remote(TimetableRide& driver, const Ride& ride, web::TripCommand command) {
  if (RideAnswer can = CanRemote(driver, ride, command); !can) return can;
  if (command == web::TripCommand::Pause) {
    driver.pause();
    return RideAnswer::yes();
  }
  if (driver.state() == TimetableRide::State::Paused) return driver.resume();
  Request r;
  r.on = true;
  r.route = ride.route().RouteNo;
  r.speed = TimetableRide::Options().speed;
  Plan p = Prepare(r, ride.settings().dataDir.FareDataDir, ride.clock().now());
  if (!p.why.isEmpty()) return RideAnswer::no(p.why);
  driver.setTable(std::move(p.table), r.route);
  return driver.start(p.trip, p.options);
}

void DescribeRemote(const TimetableRide& driver, const Ride& ride, web::BoardState& state) {
  using State = TimetableRide::State;
  static const char* const names[] = {"idle", "starting", "running", "paused", "between", "ended"};
  static_assert(int(State::Ended) == 5);
  state.timetableState = QString::fromLatin1(names[int(driver.state())]);
  state.timetableStatus = driver.status();
  state.can.insert(QLatin1String(web::kTripStartName), bool(CanRemote(driver, ride, web::TripCommand::Start)));
  state.can.insert(QLatin1String(web::kTripPauseName), bool(CanRemote(driver, ride, web::TripCommand::Pause)));
}

}  // namespace RideStart
