// Clock: the calls due on a clock, the wall clock's timer under them, and the simulated clock.
#include "support/Clock.h"

#include "support/ApiLib.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <vector>

Clock::~Clock() = default;

uint64_t Clock::callAfter(int64_t ms, QObject* context, Callback callback) {
  const uint64_t id = nextId_++;
  due_[id] = Due{msecs() + std::max<int64_t>(ms, 0), QPointer<QObject>(context), std::move(callback)};
  rearm();
  return id;
}

void Clock::cancel(uint64_t id) {
  if (due_.erase(id)) rearm();
}

int64_t Clock::nextDue() const {
  int64_t at = INT64_MAX;
  for (const auto& [id, d] : due_) at = std::min(at, d.at);
  return at;
}

void Clock::runDue(int64_t t) {
  for (;;) {
    // The earliest due call, the earliest made first among equals, so order is as asked.
    auto it = due_.end();
    for (auto i = due_.begin(); i != due_.end(); ++i)
      if (i->second.at <= t && (it == due_.end() || i->second.at < it->second.at)) it = i;
    if (it == due_.end()) break;
    Due d = std::move(it->second);
    due_.erase(it);
    standAt(d.at);
    // A context that went away takes its calls with it.
    if (d.context && d.callback) d.callback();
  }
  rearm();
}

// ---- the wall clock -------------------------------------------------------------------------

class RealClock::Impl {
public:
  QElapsedTimer elapsed;
  QTimer timer;
};

RealClock::RealClock() : impl_(new Impl) {
  impl_->elapsed.start();
  impl_->timer.setSingleShot(true);
  impl_->timer.setTimerType(Qt::PreciseTimer);
  connect(&impl_->timer, &QTimer::timeout, this, [this] { runDue(msecs()); });
}

RealClock::~RealClock() {
  delete impl_;
  impl_ = nullptr;
}

int64_t RealClock::msecs() const { return impl_->elapsed.elapsed(); }
// The platform layer's time of day, so a test that sets it sets the board's.
QDateTime RealClock::now() const { return ApiLib::Now(); }

void RealClock::rearm() {
  if (!impl_) return;
  const int64_t at = nextDue();
  if (at == INT64_MAX) {
    impl_->timer.stop();
    return;
  }
  const int64_t wait = std::max<int64_t>(at - msecs(), 0);
  impl_->timer.start(int(std::min<int64_t>(wait, INT_MAX)));
}

// ---- the simulated clock --------------------------------------------------------------------

SimulatedClock::SimulatedClock(QDateTime start) : start_(std::move(start)) {}

void SimulatedClock::advance(int64_t ms) {
  const int64_t end = t_ + std::max<int64_t>(ms, 0);
  runDue(end);
  // A call on the way may itself have moved the clock on (a recorder stepping frames through
  // a wait): time never goes back.
  t_ = std::max(t_, end);
}

bool SimulatedClock::runNext() {
  const int64_t at = nextDue();
  if (at == INT64_MAX) return false;
  runDue(std::max(at, t_));
  return true;
}

void SimulatedClock::setNow(const QDateTime& start) { start_ = start.addMSecs(-t_); }

// ---- a repeating timer ----------------------------------------------------------------------

void ClockTimer::setClock(Clock& clock) {
  const bool active = isActive();
  stop();
  clock_ = &clock;
  if (active) start();
}

void ClockTimer::start() {
  stop();
  next_ = clock_->msecs() + std::max<int64_t>(interval_, 0);
  id_ = clock_->callAfter(std::max<int64_t>(interval_, 0), this, [this] { fire(); });
}

void ClockTimer::stop() {
  if (id_) clock_->cancel(id_);
  id_ = 0;
}

void ClockTimer::fire() {
  id_ = 0;
  if (!single_) {
    // Each tick is due one interval after the one before, not after it was served, so the
    // rhythm holds on a busy loop; a loop that fell far behind skips what it missed.
    next_ += std::max<int64_t>(interval_, 1);
    const int64_t now = clock_->msecs();
    if (next_ < now - std::max<int64_t>(interval_, 1)) next_ = now;
    id_ = clock_->callAfter(next_ - now, this, [this] { fire(); });
  }
  emit timeout();
}
