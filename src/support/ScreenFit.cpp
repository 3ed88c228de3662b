// ScreenFit: the choice of screen and the least move that puts a window on it.
#include "support/ScreenFit.h"

#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace ScreenFit {

namespace {

int64_t area(const QRect& r) { return r.isEmpty() ? 0 : int64_t(r.width()) * r.height(); }

// Squared distance between two rectangles (0 when they touch or overlap).
int64_t gap(const QRect& a, const QRect& b) {
  const int64_t dx = std::max<int64_t>({0, int64_t(b.left()) - a.right(), int64_t(a.left()) - b.right()});
  const int64_t dy = std::max<int64_t>({0, int64_t(b.top()) - a.bottom(), int64_t(a.top()) - b.bottom()});
  return dx * dx + dy * dy;
}

// The least move along one axis that puts [pos, pos + len) inside [lo, lo + room), the start
// winning when it cannot fit.
int fit(int pos, int len, int lo, int room) {
  if (len >= room) return lo;
  return std::clamp(pos, lo, lo + room - len);
}

}  // namespace

QPoint BringOnScreen(const QRect& frame, const QList<QRect>& screens) {
  QRegion all;
  for (const QRect& s : screens) all += s;
  if (screens.isEmpty() || frame.isEmpty()) return frame.topLeft();
  if ((QRegion(frame) - all).isEmpty()) return frame.topLeft();

  const QRect* best = nullptr;
  int64_t bestOverlap = 0;
  for (const QRect& s : screens) {
    const int64_t overlap = area(s.intersected(frame));
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      best = &s;
    }
  }
  if (!best) {
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (const QRect& s : screens)
      if (!s.isEmpty() && gap(s, frame) < nearest) {
        nearest = gap(s, frame);
        best = &s;
      }
  }
  if (!best) return frame.topLeft();
  return QPoint(fit(frame.left(), frame.width(), best->left(), best->width()),
                fit(frame.top(), frame.height(), best->top(), best->height()));
}

QStringList MonitorKeys(const QStringList& names) {
  QStringList keys;
  for (int i = 0; i < names.size(); ++i) {
    const int before = int(std::count(names.begin(), names.begin() + i, names[i]));
    keys << (before == 0 ? names[i] : QStringLiteral("%1 #%2").arg(names[i]).arg(before + 1));
  }
  return keys;
}

int ChooseMonitor(const QStringList& keys, const QString& wanted, int primary) {
  if (!wanted.isEmpty())
    for (int i = 0; i < keys.size(); ++i)
      if (keys[i] == wanted) return i;
  if (primary >= 0 && primary < keys.size()) return primary;
  return keys.isEmpty() ? -1 : 0;
}

}  // namespace ScreenFit
