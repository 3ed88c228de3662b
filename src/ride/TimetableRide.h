// TimetableRide: a driver of the ride that runs a trip by its timetable, as the bus would: when
// it leaves a stop (the table's time plus a delay) the board steps to the next stop and the
// tape announces it, whose link does the step. Its own clock (the ride clock) follows the board's
// clock, either as the time of day or simulated from a little before the first departure at up
// to sixty times real time; the board's own timers keep their pace. Any command by hand pauses
// it; resuming goes on from the stop the board shows.
#pragma once

#include "ride/Ride.h"
#include "ride/Timetable.h"

#include <QObject>
#include <QString>
#include <cstdint>

class Clock;
class RideLog;

class TimetableRide : public QObject {
  Q_OBJECT
public:
  enum class State {
    Idle,      // nothing to run, or stopped
    Starting,  // the route is being set for the trip
    Running,   // waiting for the next departure or stepping
    Paused,    // by 一時停止 or by a hand command; resume() goes on
    Between,   // the pause between two trips of a loop
    Ended,     // the trip reached its last stop
  };
  struct Options {
    bool realTime = false;  // the time of day; otherwise simulated from just before the start
    int speed = 1;          // the simulated clock's speed: 1, 2, 5, 10, 30 or 60
    int delaySeconds = 0;   // how late after the table's departure the board steps, 0..30
    bool loop = false;      // 繰り返し
    bool sameTrip = false;  // the loop runs the same trip again rather than the next
    int loopPauseSeconds = 30;  // between two trips, on the board's clock
    int leadSeconds = 15;       // simulated: how long before the first departure the ride begins
  };
  static constexpr int kMaxDelaySeconds = 30;
  static constexpr int kMaxSpeechWaitMs = 30000;  // a voice that never ends holds no ride
  static constexpr int kSpeechPollMs = 100;
  static constexpr int kGreetingLeadSeconds = 10;

  TimetableRide(Ride& ride, Clock& clock, QObject* parent = nullptr);
  ~TimetableRide() override;

  // The route's table; the ride stops first. `section` is what the route is set with.
  void setTable(timetable::Table table, const QString& routeNo);
  const timetable::Table& table() const { return table_; }
  const QString& routeNo() const { return routeNo_; }
  void setLog(RideLog* log) { log_ = log; }

  // 開始: the trip (an index into table().trips) from its first stop, the route set first where
  // the board does not show that route at its first stop.
  RideAnswer start(int trip, const Options& options);
  // 一時停止 by the operator.
  void pause() { pauseBy(QStringLiteral("一時停止しています")); }
  // 再開: from the stop the board shows, at the time that stop is due.
  RideAnswer resume();
  // 停止.
  void stop();

  // ---- what the dialog shows ----------------------------------------------------------------
  State state() const { return state_; }
  bool active() const { return state_ == State::Starting || state_ == State::Running || state_ == State::Between; }
  const Options& options() const { return options_; }
  int trip() const { return trip_; }
  // The ride clock: milliseconds since the service day's midnight (past 24 h as the table runs).
  int64_t rideMs() const;
  // The stop the board steps to next (1-based) and when, on the ride clock; 0 / -1 for none.
  int nextPosition() const;
  int64_t nextDueMs() const;
  // Why the ride is paused or what it waits for, in words.
  const QString& status() const { return status_; }
  bool waitingForSpeech() const { return speechWait_ != 0; }
  int steps() const { return steps_; }  // the ride's own steps since start

signals:
  void changed();
  // The board stepped to `position` by the timetable.
  void stepTaken(int position, const QString& announcement);
  void paused(const QString& why);
  void tripEnded();

private:
  RideAnswer setOwnRoute();
  void setState(State s, const QString& status = {});
  void pauseBy(const QString& why);
  void begin();
  void plan();
  void fire();
  void step();
  void greet();
  void endTrip();
  void nextTrip();
  void awaitSpeech();
  void pollSpeech();
  void cancelTimer();
  void setRideMs(int64_t ms);
  RideAnswer tapeNextHeld();
  void freeze();
  void thaw();
  int64_t todMs() const;
  int64_t dueOf(int position) const;  // when the board is due to show `position`
  int linkedEntry(int stop) const;    // the tape entry whose link steps to `stop`, 0 for none
  bool onOurRoute() const;
  struct Own;

  Ride& ride_;
  Clock& clock_;
  RideLog* log_ = nullptr;
  timetable::Table table_;
  QString routeNo_;
  Options options_;
  int trip_ = -1;
  std::vector<int32_t> stepAt_;  // seconds, from StepTimes
  State state_ = State::Idle;
  QString status_;

  // The ride clock: base_ at the board's anchor_, running at speed_ unless frozen.
  int64_t base_ = 0, anchor_ = 0;
  bool frozen_ = true;
  int speed_ = 1;

  uint64_t timer_ = 0;
  uint64_t speechWait_ = 0;
  int64_t speechSince_ = 0;
  int64_t lastStepRideMs_ = INT64_MIN / 2;  // the ride clock at our last step
  bool greeted_ = false;
  bool awaitingRoute_ = false;
  int own_ = 0;  // inside a command of our own: its signals are not a hand's
  int steps_ = 0;
};
