// ChimeiCtl_A: forwards to the strip, repaints what changed and paces the scroll.
#include "controls/ChimeiCtl_A.h"

#include "controls/Zoom.h"
#include "support/NamedAccessible.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

namespace {

// The stop name the strip shows, as text a screen reader reads (and as its description, as
// before).
QAccessibleInterface* stripFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("ChimeiCtl_A") || !object || !object->isWidgetType()) return nullptr;
  auto* strip = static_cast<ChimeiCtl_A*>(object);
  return new NamedAccessible::DrawnText(strip, QAccessible::StaticText,
                                        [strip] { return strip->currentName(); });
}

}  // namespace

ChimeiCtl_A::ChimeiCtl_A(QWidget* parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(stripFactory);
    return true;
  }();
  (void)installed;
  // The design size; the panel places the strip one pixel smaller each way.
  resize(38, 197);
  frameTimer_.setSingleShot(true);
  connect(&frameTimer_, &ClockTimer::timeout, this, &ChimeiCtl_A::scrollFrame);
}

void ChimeiCtl_A::SetChimei(const QString& name) {
  const QString before = strip_.name();
  strip_.SetChimei(name);
  setAccessibleDescription(name);
  if (QAccessible::isActive() && before != name) {
    QAccessibleTextUpdateEvent ev(this, 0, before, name);
    QAccessible::updateAccessibility(&ev);
  }
  lastFrameMs_ = clock_->msecs();
  scheduleFrame();
  update();
}

void ChimeiCtl_A::DrawDot16(int32_t& x, int32_t& y, QString& text) {
  strip_.DrawDot16(x, y, text);
  update();
}

void ChimeiCtl_A::Refresh() { update(); }

void ChimeiCtl_A::setBackColor(uint32_t c) { strip_.setBackColor(c); update(); }
void ChimeiCtl_A::setForeColor(uint32_t c) { strip_.setForeColor(c); }
void ChimeiCtl_A::setSpeed(int16_t v) {
  // The time until now ran at the old speed; the next step is timed by the new one.
  if (scrolling()) scrollFrame();
  strip_.setSpeed(v);
  scheduleFrame();
}
void ChimeiCtl_A::setScrollStartWait(int32_t v) { strip_.setScrollStartWait(v); }
void ChimeiCtl_A::setMode(int16_t v) { strip_.setMode(v); }
void ChimeiCtl_A::setAppearance(int16_t v) {
  strip_.setAppearance(v);
  scheduleFrame();  // the run ends by the new frame's height
  update();
}
void ChimeiCtl_A::setFontMode(int16_t v) { strip_.setFontMode(v); }
void ChimeiCtl_A::setFontBold(bool v) { strip_.setFontBold(v); }

void ChimeiCtl_A::ReadProperties(const QVariantMap& bag) {
  strip_.ReadProperties(bag);
  update();
}

const QImage& ChimeiCtl_A::face() const {
  strip_.composeFace(face_, size(), zoom_);
  return face_;
}

QRect ChimeiCtl_A::opaqueRect() const {
  // The frame is filled with the back colour, which has no transparency, before anything else.
  const QSize frame = strip_.frameSize();
  return QRect(0, 0, Scaled(frame.width(), zoom_), Scaled(frame.height(), zoom_)).intersected(rect());
}

void ChimeiCtl_A::setScale(double zoom) {
  zoom = ClampScale(zoom);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  update();
}

void ChimeiCtl_A::setFrameEdge(bool on) {
  strip_.setFrameEdge(on);
  update();
}

void ChimeiCtl_A::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, face());
}

void ChimeiCtl_A::setClock(Clock& c) {
  if (&c == clock_) return;
  // The roll carries on from where it stands, on the new clock's time.
  clock_ = &c;
  frameTimer_.stop();
  frameTimer_.setClock(c);
  lastFrameMs_ = c.msecs();
  scheduleFrame();
}

int64_t ChimeiCtl_A::DotsPerStep(int16_t speed) {
  // Speed / 200 pixels a pass, PassesPerMs passes a ms: the dots passed in the shortest frame.
  constexpr int64_t perFrame = int64_t(FrameIntervalMs) * ChimeiScroll::PassesPerMs;
  constexpr int64_t perDot = 200 * ChimeiScroll::DotPitch;
  return std::max<int64_t>(1, (int64_t(std::max<int16_t>(speed, 1)) * perFrame + perDot - 1) / perDot);
}

void ChimeiCtl_A::scheduleFrame() {
  if (!strip_.scrolling()) {
    frameTimer_.stop();
    return;
  }
  const int64_t passes = strip_.passesUntilMoved(DotsPerStep(strip_.Speed()));
  // A strip that does not roll up (a speed below 1 set during the roll) is looked at as often
  // as the shortest frame, so a new speed takes it on again.
  const int64_t ms = passes > 0 ? (passes + ChimeiScroll::PassesPerMs - 1) / ChimeiScroll::PassesPerMs
                                : int64_t(FrameIntervalMs);
  dueMs_ = clock_->msecs() + ms;
  frameTimer_.start(ms);
}

void ChimeiCtl_A::scrollFrame() {
  const int64_t now = clock_->msecs();
  // A frame is held to the time it was armed for plus MaxFrameMs: a long pause is one frame.
  const int64_t longest = std::max<int64_t>(MaxFrameMs, dueMs_ - lastFrameMs_);
  const int64_t elapsed = std::clamp<int64_t>(now - lastFrameMs_, 0, longest);
  lastFrameMs_ = now;
  const int before = strip_.shownTop(zoom_);
  strip_.advanceScroll(elapsed);
  if (strip_.shownTop(zoom_) != before) update();
  scheduleFrame();
}
