// ChimeiScroll: pause, roll and return of a long name, measured in pass lengths.
#include "controls/ChimeiScroll.h"

#include <QElapsedTimer>
#include <algorithm>

int64_t ScrollClock::msecs() const {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

ScrollClock& systemScrollClock() {
  static ScrollClock clock;
  return clock;
}

void ChimeiScroll::start(const Host& host) {
  p_ = 0;
  first_ = true;
  runs_ = 0;
  beginPause(host);
}

void ChimeiScroll::stop() {
  phase_ = Phase::Idle;
  p_ = 0;
  pauseLeft_ = 0;
}

void ChimeiScroll::beginPause(const Host& host) {
  phase_ = Phase::Pausing;
  // A negative wait from a hand-edited settings file is no wait at all.
  pauseLeft_ = int64_t(std::max<int32_t>(0, host.scrollStartWait())) * PassesPerMs;
}

void ChimeiScroll::advance(Host& host, int64_t passes) {
  while (passes > 0 && phase_ != Phase::Idle) {
    if (phase_ == Phase::Pausing) {
      const int64_t take = std::min(passes, pauseLeft_);
      pauseLeft_ -= take;
      passes -= take;
      if (pauseLeft_ > 0) break;
      phase_ = Phase::Rolling;
      if (first_) {
        first_ = false;
        host.scrollStarting();
      }
      continue;
    }
    --passes;
    p_ -= double(host.scrollSpeed()) / 200.0;
    // Compared in single precision, so that steps which do not add up exactly to the travel
    // still end the run on the pass that reaches it.
    if (float(-host.frameHeight()) >= float(p_ + host.stripHeight())) {
      p_ = 0;
      ++runs_;
      beginPause(host);
    }
  }
}
