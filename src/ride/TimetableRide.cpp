// TimetableRide: the ride run by the timetable.
#include "ride/TimetableRide.h"

#include "ride/RideLog.h"
#include "support/Clock.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int64_t kDayMs = 86400000;
const int kSpeeds[] = {1, 2, 5, 10, 30, 60};
}  // namespace

// Marks the ride's own commands, so that the signals they raise are not taken for a hand's.
struct TimetableRide::Own {
  explicit Own(int& n) : n_(n) { ++n_; }
  ~Own() { --n_; }
  int& n_;
};

// The route set by the driver itself, so the ride's signals are not taken for the operator's.
RideAnswer TimetableRide::setOwnRoute() {
  RideAnswer a;
  {
    Own own(own_);
    awaitingRoute_ = true;
    a = ride_.setRoute(routeNo_, QStringLiteral("1"));
  }
  if (!a) awaitingRoute_ = false;
  return a;
}

TimetableRide::TimetableRide(Ride& ride, Clock& clock, QObject* parent) : QObject(parent), ride_(ride), clock_(clock) {
  connect(&ride_, &Ride::stepped, this, [this] {
    if (!own_ && active()) pauseBy(QStringLiteral("手で停留所を送ったため一時停止しました"));
  });
  connect(&ride_, &Ride::lampTestStarted, this, [this] {
    if (!own_ && active()) pauseBy(QStringLiteral("系統設定をしたため一時停止しました"));
  });
  connect(&ride_, &Ride::routeSet, this, [this] {
    if (!awaitingRoute_) return;
    awaitingRoute_ = false;
    if (state_ == State::Starting) begin();
  });
  connect(&ride_, &Ride::displayClearChanged, this, [this](bool cleared) {
    if (cleared && active()) pauseBy(QStringLiteral("表示消去のため一時停止しました"));
  });
  connect(&ride_, &Ride::commandsChanged, this, [this] {
    if (active() && ride_.held())
      pauseBy(ride_.can(RideCommand::StepForward).why + QStringLiteral("ため一時停止しました"));
  });
}

TimetableRide::~TimetableRide() { cancelTimer(); }

void TimetableRide::setTable(timetable::Table table, const QString& routeNo) {
  stop();
  table_ = std::move(table);
  routeNo_ = routeNo;
  trip_ = -1;
  setState(State::Idle);
}

// ---- the ride clock -------------------------------------------------------------------------

int64_t TimetableRide::rideMs() const {
  return frozen_ ? base_ : base_ + (clock_.msecs() - anchor_) * speed_;
}

void TimetableRide::setRideMs(int64_t ms) {
  base_ = ms;
  anchor_ = clock_.msecs();
}

void TimetableRide::freeze() {
  if (frozen_) return;
  base_ = rideMs();
  frozen_ = true;
}

void TimetableRide::thaw() {
  if (!frozen_) return;
  anchor_ = clock_.msecs();
  frozen_ = false;
}

// The time of day, counted on from the service day the ride is in: a trip past midnight runs
// at 24:10, not at 00:10 of a day that has not begun.
int64_t TimetableRide::todMs() const {
  const int64_t tod = clock_.now().time().msecsSinceStartOfDay();
  const int64_t near = base_;
  int64_t best = tod;
  for (const int64_t t : {tod - kDayMs, tod + kDayMs})
    if (std::llabs(t - near) < std::llabs(best - near)) best = t;
  return best;
}

// ---- the state ------------------------------------------------------------------------------

void TimetableRide::setState(State s, const QString& status) {
  state_ = s;
  status_ = status;
  emit changed();
}

void TimetableRide::cancelTimer() {
  if (timer_) clock_.cancel(timer_);
  if (speechWait_) clock_.cancel(speechWait_);
  timer_ = speechWait_ = 0;
}

void TimetableRide::pauseBy(const QString& why) {
  if (!active()) return;
  cancelTimer();
  freeze();
  setState(State::Paused, why);
  emit paused(why);
}

bool TimetableRide::onOurRoute() const {
  const DataIo::RouteData& r = ride_.route();
  return r.loaded() && !routeNo_.isEmpty() && DataIo::RouteFileName(r.RouteNo) == DataIo::RouteFileName(routeNo_);
}

RideAnswer TimetableRide::start(int trip, const Options& options) {
  stop();
  if (table_.trips.empty()) return RideAnswer::no(QStringLiteral("時刻表がありません"));
  if (trip < 0 || trip >= int(table_.trips.size())) return RideAnswer::no(QStringLiteral("その便はありません"));
  options_ = options;
  options_.delaySeconds = std::clamp(options_.delaySeconds, 0, kMaxDelaySeconds);
  options_.loopPauseSeconds = std::max(0, options_.loopPauseSeconds);
  options_.leadSeconds = std::max(0, options_.leadSeconds);
  if (std::find(std::begin(kSpeeds), std::end(kSpeeds), options_.speed) == std::end(kSpeeds)) options_.speed = 1;
  if (options_.realTime) options_.speed = 1;
  trip_ = trip;
  steps_ = 0;
  base_ = clock_.now().time().msecsSinceStartOfDay();
  if (onOurRoute() && ride_.position() == 1 && !ride_.settingRoute() && !ride_.displayCleared()) {
    begin();
    return RideAnswer::yes();
  }
  const RideAnswer a = setOwnRoute();
  if (!a) {
    return a;
  }
  setState(State::Starting, QStringLiteral("系統を設定しています"));
  return RideAnswer::yes();
}

void TimetableRide::stop() {
  cancelTimer();
  awaitingRoute_ = false;
  freeze();
  if (state_ != State::Idle) setState(State::Idle, QStringLiteral("停止しました"));
}

// The board shows the trip's first stop: the ride clock starts.
void TimetableRide::begin() {
  const timetable::Trip& t = table_.trips[size_t(trip_)];
  stepAt_ = timetable::StepTimes(t);
  speed_ = options_.speed;
  if (options_.realTime) {
    setRideMs(todMs());
    // Just after midnight a trip of the day before is still running by its own clock.
    if (base_ < kDayMs && base_ + kDayMs <= int64_t(t.lastArrival()) * 1000) base_ += kDayMs;
    // A trip that has already run today is waited for until tomorrow; one on its way is
    // caught up with, a stop a second.
    else if (int64_t(t.lastArrival()) * 1000 < base_) base_ -= kDayMs;
  } else {
    setRideMs(int64_t(t.firstDeparture() - options_.leadSeconds) * 1000);
  }
  frozen_ = true;
  thaw();
  lastStepRideMs_ = INT64_MIN / 2;
  // The greeting before the first departure, where the tape opens with one of its own.
  const RideTape& tape = ride_.tape();
  greeted_ = !(ride_.position() == 1 && tape.position && tape.count && tape.linked && tape.position() == 0 &&
               tape.count() >= 1 && !tape.linked(1) && ride_.can(RideCommand::TapeNext));
  setState(State::Running);
  plan();
}

int64_t TimetableRide::dueOf(int position) const {
  if (trip_ < 0) return -1;
  const timetable::Trip& t = table_.trips[size_t(trip_)];
  if (position <= 1) return int64_t(t.firstDeparture() - options_.leadSeconds) * 1000;
  if (position - 2 >= int(stepAt_.size())) return int64_t(t.lastArrival()) * 1000;
  return (int64_t(stepAt_[size_t(position - 2)]) + options_.delaySeconds) * 1000;
}

int TimetableRide::nextPosition() const {
  if (trip_ < 0 || (state_ != State::Running && state_ != State::Paused)) return 0;
  const int p = ride_.position();
  return p < int(table_.stops.size()) ? p + 1 : 0;
}

int64_t TimetableRide::nextDueMs() const {
  const int p = nextPosition();
  return p ? dueOf(p) : -1;
}

// ---- the next thing due -----------------------------------------------------------------------

void TimetableRide::plan() {
  cancelTimer();
  if (state_ != State::Running || trip_ < 0) return;
  const timetable::Trip& t = table_.trips[size_t(trip_)];
  const int p = ride_.position();
  const int n = int(table_.stops.size());
  enum class Kind { Greet, Step, End } kind = Kind::Step;
  int64_t due = 0;
  if (p >= n) {
    kind = Kind::End;
    due = (int64_t(t.lastArrival()) + options_.delaySeconds) * 1000;
  } else {
    due = dueOf(p + 1);
    const int64_t greetAt = int64_t(t.firstDeparture() - kGreetingLeadSeconds) * 1000;
    // A greeting that would run into the departure is left out.
    if (!greeted_ && due - std::max(greetAt, rideMs()) >= kGreetingLeadSeconds * 500) {
      kind = Kind::Greet;
      due = greetAt;
    }
  }
  // Catching up on stops already due, each step still has a second of its own.
  if (kind == Kind::Step) due = std::max(due, lastStepRideMs_ + 1000);
  const int64_t ahead = due - rideMs();
  const int64_t wait = ahead <= 0 ? 0 : (ahead + speed_ - 1) / speed_;
  timer_ = clock_.callAfter(std::max<int64_t>(0, wait), this, [this, kind] {
    timer_ = 0;
    switch (kind) {
      case Kind::Greet: greet(); break;
      case Kind::Step: step(); break;
      case Kind::End: endTrip(); break;
    }
  });
}

int TimetableRide::linkedEntry(int stop) const {
  const RideTape& tape = ride_.tape();
  if (!tape.count || !tape.linked || stop < 2) return 0;
  const int count = tape.count();
  for (int e = 1, seen = 0; e <= count; ++e)
    if (tape.linked(e) && ++seen == stop - 1) return e;
  return 0;
}

// Above x1 the ride's clock stands while the tape plays, as it stands while the tape speaks: a
// synchronous chime before the announcement holds the board for its own length of the board's
// clock, which at x60 would otherwise be a minute of the ride for every second of chime.
RideAnswer TimetableRide::tapeNextHeld() {
  const bool hold = speed_ > 1 && !frozen_;
  const State before = state_;
  if (hold) freeze();
  RideAnswer moved = ride_.tapeNext();
  // A pause or stop meanwhile keeps the clock as it left it.
  if (hold && state_ == before) thaw();
  return moved;
}

void TimetableRide::greet() {
  greeted_ = true;
  {
    Own own(own_);
    tapeNextHeld();
  }
  awaitSpeech();
}

void TimetableRide::step() {
  const RideTape& tape = ride_.tape();
  const int from = ride_.position();
  const int to = from + 1;
  QString said;
  {
    Own own(own_);
    // The tape's entry for the next stop, whose link steps the board: lined up first, so a tape
    // moved by hand still announces the stop the board goes to.
    const int entry = linkedEntry(to);
    if (entry > 0 && tape.seek && tape.position && ride_.can(RideCommand::TapeNext)) {
      tape.seek(entry - 1);
      if (tapeNextHeld() && tape.position() == entry && tape.text) said = tape.text(entry);
    }
    if (ride_.position() == from) {
      const RideAnswer a = ride_.stepForward();
      if (!a) {
        pauseBy(a.why + QStringLiteral("ため一時停止しました"));
        return;
      }
    }
  }
  if (ride_.position() != to) {
    pauseBy(QStringLiteral("表示が時刻表と合わないため一時停止しました"));
    return;
  }
  greeted_ = true;
  ++steps_;
  lastStepRideMs_ = rideMs();
  if (log_) log_->write(rideMs(), clock_.now(), to, ride_.currentChimei(), said);
  emit stepTaken(to, said);
  emit changed();
  awaitSpeech();
}

void TimetableRide::endTrip() {
  const RideTape& tape = ride_.tape();
  // The tape's closing words after the last stop's entry, where it has them.
  if (tape.position && tape.count && tape.linked && ride_.can(RideCommand::TapeNext)) {
    const int last = linkedEntry(int(table_.stops.size()));
    const int pos = tape.position();
    if (last > 0 && pos == last && pos < tape.count() && !tape.linked(pos + 1)) {
      Own own(own_);
      ride_.tapeNext();
    }
  }
  emit tripEnded();
  if (!options_.loop) {
    freeze();
    setState(State::Ended, QStringLiteral("終点に着きました"));
    return;
  }
  setState(State::Between, QStringLiteral("次の便を待っています"));
  timer_ = clock_.callAfter(int64_t(options_.loopPauseSeconds) * 1000, this, [this] {
    timer_ = 0;
    nextTrip();
  });
}

void TimetableRide::nextTrip() {
  const int count = int(table_.trips.size());
  int next = trip_;
  if (options_.realTime) {
    // The next trip still to leave today; after the last one, the first one tomorrow.
    const int64_t now = rideMs();
    next = -1;
    for (int i = options_.sameTrip ? trip_ : trip_ + 1; i < count; ++i)
      if (int64_t(table_.trips[size_t(i)].firstDeparture()) * 1000 > now) {
        next = i;
        break;
      }
    if (options_.sameTrip && next != trip_) next = -1;
    if (next < 0) {
      next = options_.sameTrip ? trip_ : 0;
      base_ -= kDayMs;  // tomorrow's times, counted from today
    }
  } else if (!options_.sameTrip) {
    next = (trip_ + 1) % count;
  }
  trip_ = next;
  const RideAnswer a = setOwnRoute();
  if (!a) {
    setState(State::Paused, a.why + QStringLiteral("ため一時停止しました"));
    emit paused(status_);
    return;
  }
  setState(State::Starting, QStringLiteral("系統を設定しています"));
}

// ---- announcements that must not be cut --------------------------------------------------------

void TimetableRide::awaitSpeech() {
  const RideTape& tape = ride_.tape();
  if (speed_ <= 1 || !tape.speaking || !tape.speaking()) {
    plan();
    return;
  }
  freeze();
  speechSince_ = clock_.msecs();
  status_ = QStringLiteral("放送の終わりを待っています");
  emit changed();
  speechWait_ = clock_.callAfter(kSpeechPollMs, this, [this] { pollSpeech(); });
}

void TimetableRide::pollSpeech() {
  speechWait_ = 0;
  const RideTape& tape = ride_.tape();
  if (tape.speaking && tape.speaking() && clock_.msecs() - speechSince_ < kMaxSpeechWaitMs) {
    speechWait_ = clock_.callAfter(kSpeechPollMs, this, [this] { pollSpeech(); });
    return;
  }
  thaw();
  status_.clear();
  emit changed();
  plan();
}

// ---- 再開 ----------------------------------------------------------------------------------------

RideAnswer TimetableRide::resume() {
  if (state_ != State::Paused) return RideAnswer::no(QStringLiteral("一時停止していません"));
  if (!onOurRoute()) return RideAnswer::no(QStringLiteral("時刻表の系統 %1 が設定されていません").arg(routeNo_));
  if (ride_.settingRoute()) return RideAnswer::no(QStringLiteral("系統設定中です"));
  if (RideAnswer a = ride_.canStepAtAll(); !a) return a;
  if (stepAt_.empty()) stepAt_ = timetable::StepTimes(table_.trips[size_t(trip_)]);
  speed_ = options_.speed;
  // The stop shown is where the bus is: by the time of day it waits or catches up; simulated,
  // the clock goes to the moment that stop was due.
  setRideMs(options_.realTime ? todMs() : dueOf(ride_.position()));
  frozen_ = true;
  thaw();
  lastStepRideMs_ = std::min(lastStepRideMs_, rideMs());
  if (ride_.position() > 1) greeted_ = true;
  setState(State::Running);
  plan();
  return RideAnswer::yes();
}
