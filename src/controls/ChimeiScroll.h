// ChimeiScroll: the roll of a long stop name through the strip's frame, as a state machine fed
// with elapsed time, and where it shows at whole dots.
#pragma once

#include "controls/ChimeiGlyph.h"

#include <cstdint>

// One run: the name pauses at its start, rolls up Speed / 200 pixels a pass until the strip and
// one further frame height have passed the top of the frame, returns to its start, and pauses
// again. Passes run at a nominal rate, so the look is the same however often frames come.
class ChimeiScroll {
public:
  static constexpr int PassesPerSecond = 5000;
  static constexpr int PassesPerMs = PassesPerSecond / 1000;
  // A dot-matrix board moves its text by whole dots: the strip shows at a whole number of dot
  // pitches from its start, however far the passes have carried it in between.
  static constexpr int DotPitch = ChimeiGlyph::DotPitch;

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
  int64_t pauseLeft() const { return pauseLeft_; }  // pass lengths of the pause still to wait
  // The whole dots the strip has moved up from its start, as it shows.
  int64_t dotsMoved() const;
  // Pass lengths from now until the shown strip has moved by `dots` more dots, or jumps back to
  // its start at the end of the run, at the speed of the moment (the pause counted); 0 when that
  // cannot be told (idle, or a speed that does not move it up).
  int64_t passesUntilMoved(const Host& host, int64_t dots) const;

private:
  void beginPause(const Host& host);

  Phase phase_ = Phase::Idle;
  double p_ = 0;
  int64_t pauseLeft_ = 0;  // in pass lengths
  bool first_ = true;
  int64_t runs_ = 0;
};
