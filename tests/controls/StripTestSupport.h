// Helpers for the stop-name strip tests: reading cells off the strip image, and a scroll clock
// the test moves by hand.
#pragma once

#include "controls/ChimeiCtl_A.h"
#include "controls/ChimeiGlyph.h"
#include "controls/ChimeiScroll.h"
#include "support/ApiLib.h"
#include "support/Clock.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <algorithm>

namespace striptest {

// Its calls never fall due on their own: the test runs each frame itself.
class ManualScrollClock : public Clock {
public:
  int64_t msecs() const override { return t; }
  QDateTime now() const override { return QDateTime(QDate(2026, 4, 1), QTime(8, 0)).addMSecs(t); }
  int64_t t = 1000;
};

// Runs `ms` of timer frames on the strip, one frame every 16 ms as the real timer would.
inline void RunFrames(ChimeiCtl_A& strip, ManualScrollClock& clock, int ms) {
  for (int done = 0; done < ms;) {
    const int step = std::min(ChimeiCtl_A::FrameIntervalMs, ms - done);
    clock.t += step;
    done += step;
    strip.scrollFrame();
  }
}

inline bool IsFore(const QImage& img, int x, int y, uint32_t foreBgr) {
  return img.pixelColor(x, y) == ApiLib::ColorFromBgr(foreBgr);
}

// Pixels of the colour in a rectangle of the image.
inline int CountColour(const QImage& img, const QRect& r, const QColor& c) {
  int n = 0;
  const QRect box = r.intersected(img.rect());
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (img.pixelColor(x, y) == c) ++n;
  return n;
}

// The dots of a cell as a 16 x 16 mask, read back from the strip at the cell's top-left dot.
inline ChimeiGlyph::DotMask CellDots(const QImage& strip, int x, int y, const QColor& fore) {
  ChimeiGlyph::DotMask m{};
  for (int v = 0; v < 16; ++v)
    for (int u = 0; u < 16; ++u) {
      const int px = x + 2 * u, py = y + 2 * v;
      m[size_t(v * 16 + u)] = strip.rect().contains(px, py) && strip.pixelColor(px, py) == fore;
    }
  return m;
}

// The mask a character gives when rendered on its own in the face, at a position.
inline ChimeiGlyph::DotMask PlainDots(const QString& text, const QString& face, QPoint pos = {},
                                      bool bold = false) {
  QImage s = ChimeiGlyph::NewGlyphSurface();
  ChimeiGlyph::RenderGlyph(s, text, ChimeiGlyph::GlyphFont(face, bold), pos);
  return ChimeiGlyph::SampleDots(s);
}

inline ChimeiGlyph::DotMask Transposed(const ChimeiGlyph::DotMask& m) {
  ChimeiGlyph::DotMask t{};
  for (int v = 0; v < 16; ++v)
    for (int u = 0; u < 16; ++u) t[size_t(u * 16 + v)] = m[size_t(v * 16 + u)];
  return t;
}

inline int Count(const ChimeiGlyph::DotMask& m) {
  int n = 0;
  for (bool b : m) n += b;
  return n;
}

// Rows of the strip that carry at least one dot.
inline QList<int> LitRows(const QImage& strip, const QColor& fore) {
  QList<int> rows;
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x)
      if (strip.pixelColor(x, y) == fore) {
        rows.append(y);
        break;
      }
  return rows;
}

}  // namespace striptest
