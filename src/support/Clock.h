// Clock: the one source of time for the ride and every timer it owns (the lamp test, the ticket
// date, the panel's clock and date digits, the strip's roll). The real clock follows the wall
// clock; a simulated clock runs only when it is told to, so a driver can run a ride faster than
// real time and a recorder can step it one frame at a time.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>

class Clock : public QObject {
  Q_OBJECT
public:
  using Callback = std::function<void()>;

  ~Clock() override;

  // Milliseconds since the clock began: never goes back.
  virtual int64_t msecs() const = 0;
  // The date and time of day this clock shows.
  virtual QDateTime now() const = 0;

  // Calls `callback` once, `ms` of this clock's time from now (at once, on the next turn of the
  // event loop for the real clock, for 0). Nothing is called once `context` is gone or the call
  // was cancelled. Returns an id for cancel().
  uint64_t callAfter(int64_t ms, QObject* context, Callback callback);
  void cancel(uint64_t id);
  // Whether a call is still to come.
  bool pending(uint64_t id) const { return due_.count(id) != 0; }

protected:
  struct Due {
    int64_t at;
    QPointer<QObject> context;
    Callback callback;
  };
  // The real clock arms its system timer for the earliest due call; a simulated one does nothing.
  virtual void rearm() {}
  // Runs, in time order, every call due at or before `t` (calls made meanwhile included), each
  // with the clock standing at its due time where the clock can stand still.
  void runDue(int64_t t);
  virtual void standAt(int64_t) {}
  // The earliest due time; INT64_MAX for none.
  int64_t nextDue() const;

  std::map<uint64_t, Due> due_;

private:
  uint64_t nextId_ = 1;
};

// The wall clock, and the event loop's timers under it.
class RealClock : public Clock {
  Q_OBJECT
public:
  RealClock();
  ~RealClock() override;
  int64_t msecs() const override;
  QDateTime now() const override;

protected:
  void rearm() override;

private:
  class Impl;
  Impl* impl_;
};

// A clock that moves only when told: it starts at a given date and time, and advance() runs
// every call that falls due on the way, with the clock standing at each call's own time.
class SimulatedClock : public Clock {
  Q_OBJECT
public:
  explicit SimulatedClock(QDateTime start = QDateTime(QDate(2026, 4, 1), QTime(8, 0)));
  int64_t msecs() const override { return t_; }
  QDateTime now() const override { return start_.addMSecs(t_); }

  void advance(int64_t ms);
  // Moves to the next due call and runs it (and any due with it); false when none is due.
  bool runNext();
  void setNow(const QDateTime& start);

protected:
  void standAt(int64_t t) override { t_ = t; }

private:
  QDateTime start_;
  int64_t t_ = 0;
};

// A repeating timer on a clock, shaped like QTimer for the few uses the board has.
class ClockTimer : public QObject {
  Q_OBJECT
public:
  ClockTimer(Clock& clock, QObject* parent = nullptr) : QObject(parent), clock_(&clock) {}
  ~ClockTimer() override { stop(); }
  void setClock(Clock& clock);
  void setInterval(int64_t ms) { interval_ = ms; }
  int64_t interval() const { return interval_; }
  void setSingleShot(bool single) { single_ = single; }
  void start(int64_t ms) { interval_ = ms; start(); }
  void start();
  void stop();
  bool isActive() const { return id_ != 0; }

signals:
  void timeout();

private:
  void fire();

  Clock* clock_;
  int64_t interval_ = 0;
  int64_t next_ = 0;
  bool single_ = false;
  uint64_t id_ = 0;
};
