// ChimeiScroll: pause, roll and return of a long name, measured in pass lengths.
#include "controls/ChimeiScroll.h"

#include <algorithm>
#include <cmath>

namespace {
// The position is a sum of inexact steps: a dot counts as reached a hair before it, so that
// 80 steps of 0.025 make one dot and not 0.99999.
constexpr double kReach = 1e-6;

int64_t passesFor(double distance, double step) {
  return std::max<int64_t>(1, int64_t(std::ceil((distance - kReach) / step)));
}
}  // namespace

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

int64_t ChimeiScroll::dotsMoved() const {
  return int64_t(std::floor((-p_ + kReach) / DotPitch));
}

int64_t ChimeiScroll::passesUntilMoved(const Host& host, int64_t dots) const {
  if (phase_ == Phase::Idle) return 0;
  // A first run at speed 0 starts at speed 1 (scrollStarting).
  const int16_t speed = phase_ == Phase::Pausing && first_ && host.scrollSpeed() == 0
                            ? int16_t(1) : host.scrollSpeed();
  if (speed <= 0) return 0;
  const double step = double(speed) / 200.0;
  const double travel = double(host.stripHeight()) + double(host.frameHeight());
  if (phase_ == Phase::Pausing)
    return pauseLeft_ + std::min(passesFor(double(dots * DotPitch), step), passesFor(travel, step));
  const double toDots = double((dotsMoved() + dots) * DotPitch) + p_;
  return std::min(passesFor(toDots, step), passesFor(travel + p_, step));
}
