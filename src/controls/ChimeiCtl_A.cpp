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
  frameTimer_.setInterval(FrameIntervalMs);
  connect(&frameTimer_, &QTimer::timeout, this, &ChimeiCtl_A::scrollFrame);
}

void ChimeiCtl_A::SetChimei(const QString& name) {
  const QString before = strip_.name();
  strip_.SetChimei(name);
  setAccessibleDescription(name);
  if (QAccessible::isActive() && before != name) {
    QAccessibleTextUpdateEvent ev(this, 0, before, name);
    QAccessible::updateAccessibility(&ev);
  }
  lastFrameMs_ = clock().msecs();
  followScroll();
  update();
}

void ChimeiCtl_A::DrawDot16(int32_t& x, int32_t& y, QString& text) {
  strip_.DrawDot16(x, y, text);
  update();
}

void ChimeiCtl_A::Refresh() { update(); }

void ChimeiCtl_A::setBackColor(uint32_t c) { strip_.setBackColor(c); update(); }
void ChimeiCtl_A::setForeColor(uint32_t c) { strip_.setForeColor(c); }
void ChimeiCtl_A::setSpeed(int16_t v) { strip_.setSpeed(v); }
void ChimeiCtl_A::setScrollStartWait(int32_t v) { strip_.setScrollStartWait(v); }
void ChimeiCtl_A::setMode(int16_t v) { strip_.setMode(v); }
void ChimeiCtl_A::setAppearance(int16_t v) { strip_.setAppearance(v); update(); }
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

void ChimeiCtl_A::setScrollClock(const ScrollClock* c) {
  clock_ = c;
  lastFrameMs_ = clock().msecs();
}

void ChimeiCtl_A::followScroll() {
  if (strip_.scrolling() && !frameTimer_.isActive()) frameTimer_.start();
  if (!strip_.scrolling()) frameTimer_.stop();
}

void ChimeiCtl_A::scrollFrame() {
  const int64_t now = clock().msecs();
  const int64_t elapsed = std::clamp<int64_t>(now - lastFrameMs_, 0, MaxFrameMs);
  lastFrameMs_ = now;
  const int before = strip_.stripTop(zoom_);
  strip_.advanceScroll(elapsed);
  if (strip_.stripTop(zoom_) != before) update();
  followScroll();
}
