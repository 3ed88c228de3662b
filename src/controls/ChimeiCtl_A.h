// ChimeiCtl_A: the vertical dot-matrix stop-name strip widget. It shows a ChimeiStrip (the
// frame, the dot strip and the glyph surface with their properties) and paces its scroll by a
// frame timer on the board's clock, so the program keeps running through the start pause and
// the roll. A frame comes only when the strip is due to move by whole dots: none in the pause.
#pragma once

#include "controls/ChimeiScroll.h"
#include "controls/ChimeiStrip.h"
#include "support/Clock.h"

#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdint>

class ChimeiCtl_A : public QWidget {
  Q_OBJECT
public:
  explicit ChimeiCtl_A(QWidget* parent = nullptr);

  void SetChimei(const QString& name);
  void DrawDot16(int32_t& x, int32_t& y, QString& text);
  void Refresh();

  uint32_t BackColor() const { return strip_.BackColor(); }
  void setBackColor(uint32_t c);
  uint32_t ForeColor() const { return strip_.ForeColor(); }
  void setForeColor(uint32_t c);
  int16_t Speed() const { return strip_.Speed(); }
  void setSpeed(int16_t v);
  int32_t ScrollStartWait() const { return strip_.ScrollStartWait(); }
  void setScrollStartWait(int32_t v);
  int16_t Mode() const { return strip_.Mode(); }
  void setMode(int16_t v);
  int16_t Appearance() const { return strip_.Appearance(); }
  void setAppearance(int16_t v);
  int16_t FontMode() const { return strip_.FontMode(); }
  void setFontMode(int16_t v);
  bool FontBold() const { return strip_.FontBold(); }
  void setFontBold(bool v);

  // The container's design data, by persisted name; a property at its default is not stored.
  void ReadProperties(const QVariantMap& bag);
  QVariantMap WriteProperties() const { return strip_.WriteProperties(); }
  // Properties set since creation, by persisted name (the container saves what changed).
  const QSet<QString>& changedProperties() const { return strip_.changedProperties(); }

  const QString& currentName() const { return strip_.name(); }

  // The surfaces, for tests and previews.
  const ChimeiStrip& strip() const { return strip_; }
  const QImage& stripImage() const { return strip_.stripImage(); }
  int stripTop() const { return strip_.stripTop(); }
  const QImage& glyphSurface() const { return strip_.glyphSurface(); }
  QSize frameSize() const { return strip_.frameSize(); }
  // The painted face: frame and strip at its current position, composed into a kept image.
  const QImage& face() const;
  // The part of the widget its face covers in solid colour (the frame at the factor): what lies
  // behind it never shows, so a container need not paint there.
  QRect opaqueRect() const;
  // The factor the face is drawn at (1..6, whole or not). The container sizes the widget to
  // match. zoom() is the nearest whole factor.
  int zoom() const { return int(std::lround(zoom_)); }
  double scale() const { return zoom_; }
  void setZoom(int zoom) { setScale(zoom); }
  void setScale(double zoom);
  // Whether the frame's edge is drawn: a strip set behind the board's glass has none.
  void setFrameEdge(bool on);

  // The clock the scroll is timed by (the board's; until it is set, a wall clock of its own).
  void setClock(Clock& clock);
  bool scrolling() const { return strip_.scrolling(); }
  ChimeiScroll::Phase scrollPhase() const { return strip_.scrollPhase(); }
  double scrollPosition() const { return strip_.scrollPosition(); }
  // Where the strip shows now, in pixels of the face (whole dots from its start).
  int shownTop() const { return strip_.shownTop(zoom_); }
  // One frame: the passes since the last one, the repaint when the strip moved, the next frame.
  void scrollFrame();
  // The shortest time between frames: a step covers as many whole dots as the strip passes in
  // it (one at speed 5, two from 6 to 10, ...), so every step of a roll is the same.
  static constexpr int FrameIntervalMs = 16;
  // How many dots each step of the roll covers at a speed.
  static int64_t DotsPerStep(int16_t speed);
  // A frame that comes late (the program was busy) moves the strip by this much time at most,
  // so it resumes where it stood rather than jumping.
  static constexpr int MaxFrameMs = 200;
  // Whether a frame is to come (false in no scroll).
  bool frameTimerActive() const { return frameTimer_.isActive(); }
  // The board's time since the strip last took its passes: what a view that follows the roll
  // adds to the strip's own state to know where it stands now.
  int64_t msSinceFrame() const { return clock_->msecs() - lastFrameMs_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  // Arms the frame timer for the next step of the strip (or the end of the pause); stops it
  // when nothing scrolls.
  void scheduleFrame();

  ChimeiStrip strip_;
  double zoom_ = 1;
  mutable QImage face_;
  RealClock ownClock_;
  Clock* clock_ = &ownClock_;
  ClockTimer frameTimer_{ownClock_};
  int64_t lastFrameMs_ = 0;
  int64_t dueMs_ = 0;  // when the armed frame is due
};
