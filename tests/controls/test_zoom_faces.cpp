// Faces drawn at a whole zoom: digit segments drawn anew at the size (the same shapes, exactly
// that many times larger, with smooth edges rather than blocks), the glow of lit segments from
// 2x on, and strip dots as exact squares on the dot pitch with nothing between them.
#include "controls/ChimeiFace.h"
#include "controls/DegitFace.h"
#include "StripTestSupport.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace striptest;

namespace {

const QColor kBack = ApiLib::ColorFromBgr(0x808080);
const QColor kLit = ApiLib::ColorFromBgr(0x72D2F8);

DegitFaceSpec faceOf(const char* text, int zoom, bool glow = false, int16_t style = 0) {
  DegitFaceSpec s;
  s.shownText = QString::fromUtf8(text);
  s.zoom = zoom;
  s.glow = glow;
  s.degitStyle = style;
  // Unlit segments in the background colour: only the lit layer is measured.
  s.baseForeColor = 0x808080;
  return s;
}

// How much of a pixel the lit colour covers, read off the blue channel (lit 114, back 128 is
// too close), so the red one: back 128, lit 248.
double coverage(QColor c) {
  return std::clamp((c.red() - kBack.red()) / double(kLit.red() - kBack.red()), 0.0, 1.0);
}

struct Moments {
  double area = 0, cx = 0, cy = 0, sx = 0, sy = 0;
};

Moments moments(const QImage& face) {
  Moments m;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x) {
      const double w = coverage(face.pixelColor(x, y));
      m.area += w;
      m.cx += w * (x + 0.5);
      m.cy += w * (y + 0.5);
    }
  m.cx /= m.area;
  m.cy /= m.area;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x) {
      const double w = coverage(face.pixelColor(x, y));
      m.sx += w * (x + 0.5 - m.cx) * (x + 0.5 - m.cx);
      m.sy += w * (y + 0.5 - m.cy) * (y + 0.5 - m.cy);
    }
  // Weighing by pixel coverage spreads a shape by a pixel's own width (variance 1/12): take it
  // off, so what is left is the shape's.
  m.sx = std::sqrt(m.sx / m.area - 1.0 / 12);
  m.sy = std::sqrt(m.sy / m.area - 1.0 / 12);
  return m;
}

// Aligned zoom x zoom blocks that touch the lit layer and are not one colour: a picture merely
// enlarged from 1x has none.
double unevenBlockShare(const QImage& face, int zoom) {
  int touching = 0, uneven = 0;
  for (int by = 0; by + zoom <= face.height(); by += zoom)
    for (int bx = 0; bx + zoom <= face.width(); bx += zoom) {
      bool lit = false, mixed = false;
      const QRgb first = face.pixel(bx, by);
      for (int y = by; y < by + zoom; ++y)
        for (int x = bx; x < bx + zoom; ++x) {
          lit |= coverage(face.pixelColor(x, y)) > 0;
          mixed |= face.pixel(x, y) != first;
        }
      touching += lit;
      uneven += lit && mixed;
    }
  return touching ? double(uneven) / touching : 0;
}

}  // namespace

TEST(ZoomedDigitFace, IsTheSameShapesDrawnThatManyTimesLarger) {
  struct Row {
    const char* text;
    int16_t style;
  } rows[] = {{"   1", 0}, {" 120", 0}, {"-5.7", 1}, {"E 12", 2}};
  for (const Row& r : rows) {
    const QImage one = RenderDegitFace(faceOf(r.text, 1, false, r.style));
    const Moments m1 = moments(one);
    for (int z = 2; z <= MaxZoom; ++z) {
      SCOPED_TRACE(std::string(r.text) + " at " + std::to_string(z) + "x");
      const QImage big = RenderDegitFace(faceOf(r.text, z, false, r.style));
      ASSERT_EQ(big.size(), one.size() * z);
      const Moments mz = moments(big);
      EXPECT_NEAR(mz.area / m1.area, double(z * z), 0.04 * z * z);
      EXPECT_NEAR(mz.cx, m1.cx * z, 0.5 * z);
      EXPECT_NEAR(mz.cy, m1.cy * z, 0.5 * z);
      EXPECT_NEAR(mz.sx / m1.sx, double(z), 0.06 * z);
      EXPECT_NEAR(mz.sy / m1.sy, double(z), 0.06 * z);
      // Drawn at the size: the edges are one fine pixel wide, not enlarged 1x pixels.
      EXPECT_GT(unevenBlockShare(big, z), 0.2);
    }
  }
}

TEST(ZoomedDigitFace, SizesFollowTheZoomForEverySizeClassAndCount) {
  for (int16_t size : {0, 1, 2, 3})
    for (int16_t keta : {1, 2, 4, 15})
      for (int z : {1, 2, 3, 6}) {
        DegitFaceSpec s = faceOf("8", z);
        s.keta = keta;
        s.degitSize = size;
        EXPECT_EQ(RenderDegitFace(s).size(), DegitFacePixelSize(keta, size) * z)
            << size << " " << keta << " " << z;
        EXPECT_EQ(DegitFacePixelSize(keta, size, z), DegitFacePixelSize(keta, size) * z);
      }
  // Out-of-range factors are held to 1..6.
  EXPECT_EQ(RenderDegitFace(faceOf("8", 0)).size(), QSize(52, 20));
  EXPECT_EQ(RenderDegitFace(faceOf("8", 9)).size(), QSize(52, 20) * MaxZoom);
}

TEST(ZoomedDigitFace, LitSegmentsGlowSoftlyFromTwiceTheSizeOnly) {
  // At 1x the glow is never drawn, whatever the flag says.
  EXPECT_EQ(RenderDegitFace(faceOf(" 120", 1, true)), RenderDegitFace(faceOf(" 120", 1, false)));
  for (int z : {2, 3, 6}) {
    SCOPED_TRACE(z);
    const QImage plain = RenderDegitFace(faceOf(" 120", z, false));
    const QImage glowing = RenderDegitFace(faceOf(" 120", z, true));
    ASSERT_EQ(plain.size(), glowing.size());
    int tinted = 0, litPixelsMoved = 0;
    double strongest = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        const QColor a = plain.pixelColor(x, y), b = glowing.pixelColor(x, y);
        if (a == kLit || b == kLit) litPixelsMoved += a != b;  // the lamps stay where they are
        if (a == kBack && b != kBack) {
          ++tinted;
          strongest = std::max(strongest, coverage(b));
        }
      }
    EXPECT_EQ(litPixelsMoved, 0);
    EXPECT_GT(tinted, 50);         // a halo around the lit segments
    EXPECT_LT(strongest, 0.5);     // and a faint one
    // The left-hand position shows nothing lit, so nothing glows there beyond the halo's reach.
    const int digit = plain.width() / 4;
    EXPECT_EQ(glowing.copy(0, 0, digit / 2, plain.height()), plain.copy(0, 0, digit / 2, plain.height()));
    // A blank cell has nothing to glow.
    EXPECT_EQ(RenderDegitFace(faceOf("", z, true)), RenderDegitFace(faceOf("", z, false)));
  }
}

namespace {

// Checks that the face's inside shows the strip with every strip pixel as a zoom x zoom block,
// `top` zoomed pixels down, and that nothing but the two colours appears there.
void expectZoomedStrip(const QImage& face, const QImage& strip, int zoom, int top, int border,
                       QSize frame) {
  const QRect inner = QRect(QPoint(0, 0), frame * zoom).adjusted(border, border, -border, -border);
  const QRgb back = strip.pixel(0, 0);
  int wrong = 0;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) {
      const int rel = y - inner.top() - top;
      const int sx = (x - inner.left()) / zoom, sy = rel < 0 ? -1 : rel / zoom;
      const QRgb want = (sy >= 0 && sy < strip.height() && sx < strip.width())
                            ? strip.pixel(sx, sy) : back;
      wrong += face.pixel(x, y) != want;
    }
  EXPECT_EQ(wrong, 0);
}

// The lit dots of the face's inside as squares: each dot must be exactly zoom x zoom, its
// corners on the zoomed dot pitch, with only background around it.
void expectSquareDots(const QImage& face, const QRect& inner, QRgb fore, int zoom, int top) {
  int dots = 0, bad = 0;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) {
      if (face.pixel(x, y) != fore) continue;
      const bool left = x > inner.left() && face.pixel(x - 1, y) == fore;
      const bool above = y > inner.top() && face.pixel(x, y - 1) == fore;
      if (left || above) continue;  // not a dot's top-left corner
      // A dot the frame's edge cuts is not whole.
      if (y == inner.top() || y + zoom - 1 > inner.bottom()) continue;
      ++dots;
      // The dot's own square is all lit, its one-pixel ring all background (where inside).
      for (int v = -1; v <= zoom; ++v)
        for (int u = -1; u <= zoom; ++u) {
          const QPoint p(x + u, y + v);
          if (!inner.contains(p)) continue;
          const bool inside = u >= 0 && v >= 0 && u < zoom && v < zoom;
          bad += (face.pixel(p) == fore) != inside;
        }
      const int rel = y - inner.top() - top;
      bad += (x - inner.left() - 2 * zoom) % (2 * zoom) != 0;  // columns 2, 4, ... of the strip
      bad += ((rel % (2 * zoom)) + 2 * zoom) % (2 * zoom) != 0;
    }
  EXPECT_GT(dots, 40);
  EXPECT_EQ(bad, 0);
}

}  // namespace

TEST(ZoomedStrip, EveryDotIsAnExactSquareOnTheDotPitch) {
  struct Row {
    const char* name;
    int16_t appearance;
  } rows[] = {{"東京駅", 1}, {"（新）→駅前", 0}};
  for (const Row& r : rows)
    for (int z : {2, 3, 4, 6}) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(z) + "x");
      ChimeiCtl_A strip;
      strip.setForeColor(0x20A0FF);
      if (r.appearance != 1) strip.setAppearance(r.appearance);
      strip.SetChimei(QString::fromUtf8(r.name));
      strip.setZoom(z);
      strip.resize(QSize(37, 196) * z);
      const QImage face = strip.face();
      ASSERT_EQ(face.size(), QSize(37, 196) * z);
      const int border = FrameBorder(r.appearance) * z;
      expectZoomedStrip(face, strip.stripImage(), z, 0, border, strip.frameSize());
      const QRect inner = QRect(QPoint(0, 0), strip.frameSize() * z).adjusted(border, border, -border, -border);
      expectSquareDots(face, inner, ApiLib::ColorFromBgr(0x20A0FF).rgb(), z, 0);
      // The edge grows with the strip: a 3-D edge is two lines of zoom pixels each.
      if (r.appearance == 1) {
        const int mid = face.height() / 2;
        EXPECT_EQ(face.pixelColor(0, mid), QColor(128, 128, 128));
        EXPECT_EQ(face.pixelColor(z - 1, mid), QColor(128, 128, 128));
        EXPECT_EQ(face.pixelColor(z, mid), QColor(64, 64, 64));
        EXPECT_EQ(face.pixelColor(2 * z - 1, mid), QColor(64, 64, 64));
        EXPECT_NE(face.pixelColor(2 * z, mid), QColor(64, 64, 64));
      }
      // Outside the frame the panel shows through, as at 1x.
      if (r.appearance == 0) EXPECT_EQ(qAlpha(face.pixel(face.width() - 1, face.height() - 1)), 0);
    }
}

TEST(ZoomedStrip, RollsByWholeDotsWithTheDotsStillSquare) {
  ManualScrollClock clock;
  ChimeiCtl_A strip;
  strip.setClock(clock);
  strip.setScrollStartWait(0);
  strip.setSpeed(1);  // 1 / 200 pixel a pass: 25 pixels a second
  strip.SetChimei(QStringLiteral("県立中央病院前北口"));
  const int z = 3;
  strip.setZoom(z);
  strip.resize(QSize(37, 196) * z);
  RunFrames(strip, clock, 416);  // about 10.4 strip pixels up
  const double p = strip.scrollPosition();
  ASSERT_LT(p, -5);
  EXPECT_EQ(strip.strip().stripTop(z), int(std::lround(p * z)));
  // Shown by whole dots: 10.4 pixels travelled are five dots, ten pixels, thirty at 3x.
  const int top = -2 * z * int(std::floor(-p / 2));
  EXPECT_EQ(top, -30);
  EXPECT_EQ(strip.shownTop(), top);
  const QImage face = strip.face();
  expectZoomedStrip(face, strip.stripImage(), z, top, 2 * z, strip.frameSize());
  const QRect inner = QRect(QPoint(0, 0), strip.frameSize() * z).adjusted(2 * z, 2 * z, -2 * z, -2 * z);
  expectSquareDots(face, inner, ApiLib::ColorFromBgr(strip.ForeColor()).rgb(), z, top);
}

TEST(ZoomedStrip, PaintsItsZoomedFace) {
  ChimeiCtl_A strip;
  strip.SetChimei(QStringLiteral("市役所前"));
  strip.setZoom(4);
  strip.resize(QSize(37, 196) * 4);
  const QImage painted = strip.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage face = strip.face().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(painted.size(), face.size());
  const QRect frame(QPoint(0, 0), strip.frameSize() * 4);
  EXPECT_EQ(painted.copy(frame), face.copy(frame));
}

// A long ride at a large zoom: the faces kept stay within what a few steps of the panel show,
// and going back to 1x lets the large ones go.
TEST(ZoomFaceCache, KeepsTheFacesOfTheZoomShownAndNoMoreThanAFewStepsOfThem) {
  auto fare = [](int yen, int zoom) {
    DegitFaceSpec s = faceOf("", zoom);
    s.keta = 4;
    s.shownText = QString::number(yen);
    return s;
  };
  qsizetype oneFace = 0;
  for (int yen = 100; yen < 100 + 4 * kMaxDegitFacesCached; ++yen) oneFace = RenderDegitFace(fare(yen, 4)).sizeInBytes();
  DegitFaceCacheUse use = DegitFaceCacheInUse();
  EXPECT_LE(use.faces, kMaxDegitFacesCached);
  EXPECT_LE(use.bytes, qsizetype(kMaxDegitFacesCached) * oneFace);
  EXPECT_LE(use.bytes, kMaxDegitFaceBytes);
  // Still a cache: the last face comes back without being drawn again.
  const QImage again = RenderDegitFace(fare(99 + 4 * kMaxDegitFacesCached, 4));
  EXPECT_EQ(DegitFaceCacheInUse().faces, use.faces);
  EXPECT_EQ(again.size(), DegitFacePixelSize(4, 0, 4));

  const qsizetype small = RenderDegitFace(fare(170, 1)).sizeInBytes();
  use = DegitFaceCacheInUse();
  EXPECT_EQ(use.faces, 1);
  EXPECT_EQ(use.bytes, small);
}
