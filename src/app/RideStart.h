// RideStart: the timetable ride asked for on the command line (--ride ROUTE [--trip ID | --at
// HH:MM] [--speed N] [--loop] [--ride-log FILE] [--quit-at-end]), for a board that boots into a
// ride: the options, and the ride's start once the board is up.
#pragma once

#include "ride/Timetable.h"
#include "ride/TimetableRide.h"
#include "web/WebProtocol.h"

#include <QString>
#include <QStringList>

class Program;

namespace RideStart {

struct Request {
  bool on = false;
  QString route, trip, at, log;
  int speed = 0;  // 0: the time of day; otherwise simulated at that speed
  bool loop = false;
  bool quitAtEnd = false;
};

// Takes one of the ride's options at arguments[i] (moving i past its value); false when the
// argument is none of them. `error` says what is wrong with one that is.
bool Take(const QString& name, bool hasValue, const QString& value, const QStringList& arguments, qsizetype& i,
          Request& request, QString& error);
// Whether the request holds together (--trip and --at together, options without --ride).
QString Check(const Request& request);
// The usage lines of these options.
QString Usage();

// The route's table (or a fixed interval where it has none) and the trip the request names:
// an empty reason on success.
struct Plan {
  timetable::Table table;
  int trip = -1;
  TimetableRide::Options options;
  QString why;
};
Plan Prepare(const Request& request, const QString& fareDataDir, const QDateTime& now);

// Starts the ride on the running board; the reason it cannot, empty when it runs.
QString Start(Program& program, const Request& request);

// The remote console's 開始 and 一時停止, under the timetable window's rules: 開始 goes on with
// a paused ride, or else runs the route the board shows from the trip that leaves next by the
// time of day, on the simulated clock at the window's usual pace; 一時停止 holds a ride that
// runs. Whether each would be taken now, the command itself, and the ride's state as the
// protocol names it (with both commands in `can`).
RideAnswer CanRemote(const TimetableRide& driver, const Ride& ride, web::TripCommand command);
RideAnswer Remote(TimetableRide& driver, const Ride& ride, web::TripCommand command);
void DescribeRemote(const TimetableRide& driver, const Ride& ride, web::BoardState& state);

}  // namespace RideStart
