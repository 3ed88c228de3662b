// ChimeiScroll: the roll of a long stop name through the strip's frame, as a state machine fed
// with elapsed time, and the clock seam that feeds it.
#pragma once

#include <cstdint>

// Elapsed-time source of the strip's scroll: a monotonic millisecond count. Tests drive the
// scroll with one they set by hand.
class ScrollClock {
public:
  virtual ~ScrollClock() = default;
  virtual int64_t msecs() const;
};
ScrollClock& systemScrollClock();

// One run: the name pauses at its start, rolls up Speed / 200 pixels a pass until the strip and
// one further frame height have passed the top of the frame, returns to its start, and pauses
// again. Passes run at a nominal rate, so the look is the same however often frames come.
class ChimeiScroll {
public:
  static constexpr int PassesPerSecond = 5000;
  static constexpr int PassesPerMs = PassesPerSecond / 1000;

  // What a pass reads anew each time, as the strip's properties may change during a scroll.
  class Host {
  public:
    virtual ~Host() = default;
    virtual int16_t scrollSpeed() const = 0;
    virtual int32_t scrollStartWait() const = 0;
    virtual int frameHeight() const = 0;
    virtual int stripHeight() const = 0;
    // The first run is about to roll: a speed of 0 would never move, so the host raises it.
    virtual void scrollStarting() = 0;
  };

  enum class Phase { Idle, Pausing, Rolling };

  void start(const Host& host);
  void stop();  // the strip goes back to its start
  // Runs the passes and pause of `passes` pass lengths (1 / PassesPerSecond s each).
  void advance(Host& host, int64_t passes);

  Phase phase() const { return phase_; }
  bool running() const { return phase_ != Phase::Idle; }
  double top() const { return p_; }  // the strip's top in the frame: 0 or negative
  int64_t runs() const { return runs_; }  // completed runs since start

private:
  void beginPause(const Host& host);

  Phase phase_ = Phase::Idle;
  double p_ = 0;
  int64_t pauseLeft_ = 0;  // in pass lengths
  bool first_ = true;
  int64_t runs_ = 0;
};
