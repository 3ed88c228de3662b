// DegitFace: segment geometry and the two-layer face of a digit cell.
#include "controls/DegitFace.h"

#include "controls/DegitModel.h"
#include "support/ApiLib.h"

#include <QHash>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace {

constexpr uint8_t A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64;

struct GlyphRow {
  char16_t ch;
  uint8_t mask;
};

// Data, not branches: what each character lights.
constexpr std::array<GlyphRow, 38> kGlyphs{{
    {u'0', A | B | C | D | E | F}, {u'1', B | C}, {u'2', A | B | D | E | G},
    {u'3', A | B | C | D | G}, {u'4', B | C | F | G}, {u'5', A | C | D | F | G},
    {u'6', A | C | D | E | F | G}, {u'7', A | B | C}, {u'8', A | B | C | D | E | F | G},
    {u'9', A | B | C | D | F | G}, {u'-', G}, {u'_', D}, {u'=', D | G},
    {u'A', A | B | C | E | F | G}, {u'a', A | B | C | D | E | G}, {u'B', C | D | E | F | G},
    {u'b', C | D | E | F | G}, {u'C', A | D | E | F}, {u'c', D | E | G},
    {u'D', B | C | D | E | G}, {u'd', B | C | D | E | G}, {u'E', A | D | E | F | G},
    {u'e', A | B | D | E | F | G}, {u'F', A | E | F | G}, {u'f', A | E | F | G},
    {u'G', A | C | D | E | F}, {u'H', B | C | E | F | G}, {u'h', C | E | F | G},
    {u'I', E | F}, {u'J', B | C | D | E}, {u'L', D | E | F}, {u'n', C | E | G},
    {u'o', C | D | E | G}, {u'P', A | B | E | F | G}, {u'r', E | G},
    {u't', D | E | F | G}, {u'U', B | C | D | E | F}, {u'y', B | C | D | F | G},
}};

}  // namespace

uint8_t SegmentMask(QChar c) {
  // Full-width digits read as their half-width selves.
  if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19) c = QChar(u'0' + (c.unicode() - 0xFF10));
  for (const auto& g : kGlyphs)
    if (g.ch == c.unicode()) return g.mask;
  if (c == u'u') return C | D | E;
  if (c == u'O') return A | B | C | D | E | F;
  if (c == u'S' || c == u's') return A | C | D | F | G;
  if (c == u'Y') return B | C | D | F | G;
  return 0;
}

QSize DegitFacePixelSize(int16_t keta, int16_t degitSize, double zoom) {
  const DegitSizeClass sc = SizeClassOf(degitSize);
  zoom = ClampScale(zoom);
  return QSize(Scaled(ApiLib::TwipsToPx(sc.digitWidthTwips * keta), zoom),
               Scaled(ApiLib::TwipsToPx(sc.heightTwips), zoom));
}

namespace {

// One pass of a running box sum along a line of `n` values `step` apart: three passes come
// close to a Gaussian at a fraction of its cost.
void boxBlurLine(float* line, int n, int step, int r, std::vector<float>& tmp) {
  tmp.assign(size_t(n), 0.f);
  const float scale = 1.f / float(2 * r + 1);
  float sum = 0;
  for (int i = -r; i <= r; ++i)
    if (i >= 0 && i < n) sum += line[i * step];
  for (int i = 0; i < n; ++i) {
    tmp[size_t(i)] = sum * scale;
    const int out = i - r, in = i + r + 1;
    if (out >= 0) sum -= line[out * step];
    if (in < n) sum += line[in * step];
  }
  for (int i = 0; i < n; ++i) line[i * step] = tmp[size_t(i)];
}

}  // namespace

QImage GlowOf(const QImage& shapeIn, const QColor& color, int radius, double strength,
              double gain) {
  const QImage shape = shapeIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int m = 2 * radius;
  const int w = shape.width() + 2 * m, h = shape.height() + 2 * m;
  std::vector<float> a(size_t(w) * size_t(h), 0.f);
  for (int y = 0; y < shape.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
    for (int x = 0; x < shape.width(); ++x)
      a[size_t(y + m) * size_t(w) + size_t(x + m)] = float(qAlpha(line[x])) / 255.f;
  }
  const int r = std::max(1, radius / 2);
  std::vector<float> tmp;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) boxBlurLine(&a[size_t(y) * size_t(w)], w, 1, r, tmp);
    for (int x = 0; x < w; ++x) boxBlurLine(&a[size_t(x)], h, w, r, tmp);
  }
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  const QRgb c = color.rgb();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double lifted = std::min(1.0, double(a[size_t(y) * size_t(w) + size_t(x)]) * gain);
      const int alpha = std::clamp(int(lifted * strength * 255.0 + 0.5), 0, 255);
      line[x] = qRgba(qRed(c) * alpha / 255, qGreen(c) * alpha / 255, qBlue(c) * alpha / 255, alpha);
    }
  }
  return out;
}

std::array<QPolygonF, 7> SegmentShapes(const QRectF& box, int16_t style, bool bold) {
  const double w = box.width(), h = box.height();
  const double mx = w * 0.16, my = h * 0.10;
  const double L = w - 2 * mx;  // horizontal segment length
  const double t = std::max(1.2, L * (bold ? 0.30 : 0.22));
  const double half = t / 2;
  const double x0 = box.left() + mx, x1 = x0 + L;
  const double y0 = box.top() + my, y2 = box.top() + h - my, y1 = (y0 + y2) / 2;
  const double gap = std::max(0.3, t * 0.12);

  auto horiz = [&](double y) {
    if (style == 1) return QPolygonF(QRectF(x0 + gap, y - half, L - 2 * gap, t));
    return QPolygonF({QPointF(x0 + gap, y), QPointF(x0 + gap + half, y - half),
                      QPointF(x1 - gap - half, y - half), QPointF(x1 - gap, y),
                      QPointF(x1 - gap - half, y + half), QPointF(x0 + gap + half, y + half)});
  };
  auto vert = [&](double x, double ya, double yb) {
    if (style == 1) return QPolygonF(QRectF(x - half, ya + gap, t, yb - ya - 2 * gap));
    return QPolygonF({QPointF(x, ya + gap), QPointF(x + half, ya + gap + half),
                      QPointF(x + half, yb - gap - half), QPointF(x, yb - gap),
                      QPointF(x - half, yb - gap - half), QPointF(x - half, ya + gap + half)});
  };
  std::array<QPolygonF, 7> shapes = {horiz(y0),         vert(x1, y0, y1), vert(x1, y1, y2), horiz(y2),
                                     vert(x0, y1, y2), vert(x0, y0, y1), horiz(y1)};
  if (style == 2) {
    // The C face leans forward like the italic segment faces of later boards.
    QTransform shear;
    shear.translate(box.center().x(), box.center().y());
    shear.shear(-0.12, 0);
    shear.translate(-box.center().x(), -box.center().y());
    for (QPolygonF& shape : shapes) shape = shear.map(shape);
  }
  return shapes;
}

void PaintSegments(QPainter& p, const QRectF& box, uint8_t mask, int16_t style, bool bold,
                   const QColor& color) {
  if (!mask) return;
  const std::array<QPolygonF, 7> shapes = SegmentShapes(box, style, bold);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // In the order the faces have always drawn them, so overlapping edges come out the same.
  for (int s : {0, 6, 3, 5, 1, 4, 2})
    if (mask & (1 << s)) p.drawPolygon(shapes[size_t(s)]);
  p.restore();
}

namespace {

// Faces are redrawn on every fare change; the unlit row and each lit glyph are the same each
// time, so they are drawn once and composed afterwards.
struct BaseKey {
  int16_t keta, size, style;
  bool bold;
  int spacing;
  uint32_t back, unlit;
  double zoom;
  bool operator==(const BaseKey&) const = default;
};
struct GlyphKey {
  int16_t size, style;
  bool bold;
  uint32_t lit;
  char16_t ch;
  double zoom;
  bool operator==(const GlyphKey&) const = default;
};

template <typename Key>
struct SmallCache {
  // A board uses a handful of looks at a time; a short list beats hashing here.
  static constexpr size_t kMax = 64;
  std::vector<std::pair<Key, QImage>> items;
  const QImage* find(const Key& k) {
    for (auto& [key, img] : items)
      if (key == k) return &img;
    return nullptr;
  }
  const QImage& put(const Key& k, QImage img) {
    if (items.size() >= kMax) items.erase(items.begin());
    items.emplace_back(k, std::move(img));
    return items.back().second;
  }
};

QRectF cellBox(int pos, double advance, int spacing, int height) {
  return QRectF(pos * (advance + spacing), 0, advance, height);
}

// Painting at a zoom draws the same polygons in the 1x coordinates through a scale, so every
// segment is drawn anew at the larger size and lands exactly where the 1x one would, enlarged.
void zoomPainter(QPainter& p, double zoom) {
  if (zoom > 1) p.scale(zoom, zoom);
}

// The glow reaches about a fifth of a digit's width at 1x, in pixels of the zoomed face.
int glowRadius(double zoom) { return std::max(2, int(zoom * 5 / 4)); }
// A segment is thin against the blur: its coverage spread over the halo is weak, so the halo
// is lifted before it is tinted. Strong enough to be seen on a dark face, and still well below
// the lamp itself.
constexpr double kGlowStrength = 0.45;
constexpr double kGlowGain = 3.0;

const QImage& baseRow(const DegitFaceSpec& s, QSize size) {
  static SmallCache<BaseKey> cache;
  const double zoom = ClampScale(s.zoom);
  const BaseKey key{s.keta, s.degitSize, s.degitStyle, s.bold, s.spacing, s.backColor,
                    s.baseForeColor, zoom};
  if (const QImage* hit = cache.find(key)) return *hit;
  QImage img(DegitFacePixelSize(s.keta, s.degitSize, zoom), QImage::Format_RGB32);
  img.fill(ApiLib::ColorFromBgr(s.backColor));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  zoomPainter(p, zoom);
  const double advance = double(size.width()) / s.keta;
  const QColor unlit = ApiLib::ColorFromBgr(s.baseForeColor);
  for (int i = 0; i < s.keta; ++i)
    PaintSegments(p, cellBox(i, advance, s.spacing, size.height()), SegmentMask(u'8'),
                  s.degitStyle, s.bold, unlit);
  p.end();
  return cache.put(key, std::move(img));
}

// `cell` is the 1x cell; the glyph is drawn at the look's zoom.
const QImage& litGlyph(const DegitFaceSpec& s, QChar ch, QSize cell) {
  static SmallCache<GlyphKey> cache;
  const double zoom = ClampScale(s.zoom);
  const GlyphKey key{s.degitSize, s.degitStyle, s.bold, s.degitForeColor, ch.unicode(), zoom};
  if (const QImage* hit = cache.find(key)) return *hit;
  QImage img(QSize(Scaled(cell.width(), zoom), Scaled(cell.height(), zoom)),
             QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  zoomPainter(p, zoom);
  PaintSegments(p, QRectF(QPointF(0, 0), QSizeF(cell)), SegmentMask(ch), s.degitStyle, s.bold,
                ApiLib::ColorFromBgr(s.degitForeColor));
  p.end();
  return cache.put(key, std::move(img));
}

// The halo of a lit glyph, drawn once per look and character like the glyph itself.
const QImage& glyphGlow(const DegitFaceSpec& s, QChar ch, QSize cell) {
  static SmallCache<GlyphKey> cache;
  const double zoom = ClampScale(s.zoom);
  const GlyphKey key{s.degitSize, s.degitStyle, s.bold, s.degitForeColor, ch.unicode(), zoom};
  if (const QImage* hit = cache.find(key)) return *hit;
  return cache.put(key, GlowOf(litGlyph(s, ch, cell), ApiLib::ColorFromBgr(s.degitForeColor),
                               glowRadius(zoom), kGlowStrength, kGlowGain));
}

}  // namespace

// Found by the face cache's hash through the look's own namespace.
static size_t qHash(const DegitFaceSpec& s, size_t seed = 0) {
  return qHashMulti(seed, s.keta, s.degitSize, s.degitStyle, s.bold, s.spacing, s.backColor,
                    s.baseForeColor, s.degitForeColor, s.shownText, s.zoom, s.glow);
}

namespace {

// Whole faces, as fares repeat from stop to stop and cell to cell: a step mostly shows faces
// drawn before. Bounded by what the panel shows: the faces of the zoom it is drawn at (a new
// zoom redraws every cell, so the old zoom's faces go), and as many as a few steps of the
// panel's cells show, so a large zoom keeps no more than it shows.
class FaceCache {
public:
  const QImage* find(const DegitFaceSpec& s) const {
    auto it = faces_.constFind(s);
    return it == faces_.constEnd() ? nullptr : &it.value();
  }
  void put(const DegitFaceSpec& s, const QImage& img) {
    if (faces_.contains(s)) return;
    if (s.zoom != zoom_) {
      clear();
      zoom_ = s.zoom;
    }
    while (!order_.empty() && (order_.size() >= size_t(kMaxDegitFacesCached) ||
                               bytes_ + img.sizeInBytes() > kMaxDegitFaceBytes)) {
      bytes_ -= faces_.value(order_.front()).sizeInBytes();
      faces_.remove(order_.front());
      order_.pop_front();
    }
    faces_.insert(s, img);
    order_.push_back(s);
    bytes_ += img.sizeInBytes();
  }
  void clear() {
    faces_.clear();
    order_.clear();
    bytes_ = 0;
  }
  DegitFaceCacheUse use() const { return {qsizetype(faces_.size()), bytes_}; }

private:
  QHash<DegitFaceSpec, QImage> faces_;
  std::deque<DegitFaceSpec> order_;
  qsizetype bytes_ = 0;
  double zoom_ = 0;
};

FaceCache& faceCache() {
  static FaceCache cache;
  return cache;
}

QImage drawDegitFace(const DegitFaceSpec& s);

}  // namespace

QImage RenderDegitFace(const DegitFaceSpec& s) {
  FaceCache& cache = faceCache();
  if (const QImage* hit = cache.find(s)) return *hit;
  QImage img = drawDegitFace(s);
  cache.put(s, img);
  return img;
}

DegitFaceCacheUse DegitFaceCacheInUse() { return faceCache().use(); }

namespace {

QImage drawDegitFace(const DegitFaceSpec& s) {
  const double zoom = ClampScale(s.zoom);
  const QSize size = DegitFacePixelSize(s.keta, s.degitSize);  // 1x
  if (size.isEmpty() || s.keta <= 0) {
    QImage img(QSize(Scaled(1, zoom), Scaled(1, zoom)), QImage::Format_RGB32);
    img.fill(ApiLib::ColorFromBgr(s.backColor));
    return img;
  }
  QImage img = baseRow(s, size).copy();
  const int n = int(s.shownText.size());
  if (n == 0) return img;
  const double advance = double(size.width()) / s.keta;
  const QSize cell(qCeil(advance), size.height());
  QPainter p(&img);
  // The segment face has a fixed advance, so the lit text lands on the unlit eights.
  const int first = s.keta - n;  // right-aligned
  auto at = [&](int i) {
    return cellBox(first + i, advance, s.spacing, size.height()).topLeft() * zoom;
  };
  if (zoom > 1 && s.glow) {
    // All halos first, so no halo lies over a neighbour's lit segment.
    const int margin = 2 * glowRadius(zoom);
    for (int i = 0; i < n; ++i) {
      const QChar ch = s.shownText.at(i);
      if (SegmentMask(ch)) p.drawImage(at(i) - QPointF(margin, margin), glyphGlow(s, ch, cell));
    }
  }
  if (!IsWholeScale(zoom)) {
    // Between whole factors a glyph's corner falls inside a pixel: the lit segments are drawn
    // straight onto the face through the same scale as the unlit row, so they cover it exactly.
    p.setRenderHint(QPainter::Antialiasing, true);
    zoomPainter(p, zoom);
    const QColor lit = ApiLib::ColorFromBgr(s.degitForeColor);
    for (int i = 0; i < n; ++i)
      PaintSegments(p, cellBox(first + i, advance, s.spacing, size.height()),
                    SegmentMask(s.shownText.at(i)), s.degitStyle, s.bold, lit);
    return img;
  }
  for (int i = 0; i < n; ++i) {
    const QChar ch = s.shownText.at(i);
    if (!SegmentMask(ch)) continue;
    p.drawImage(at(i), litGlyph(s, ch, cell));
  }
  return img;
}

}  // namespace

QImage DegitPreviewFace(int16_t keta, int32_t sample, int16_t zeroMode, int16_t fillZero,
                        int16_t shift) {
  DegitFaceSpec look;
  look.keta = DegitClamp::Keta(keta);
  look.shownText = DegitShownText(DegitValue(sample), zeroMode, fillZero, shift, look.keta);
  return RenderDegitFace(look);
}
