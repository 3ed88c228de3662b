// ChimeiFace: frame border and strip composition.
#include "controls/ChimeiFace.h"

#include "controls/Zoom.h"
#include "support/ApiLib.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

int FrameBorder(int16_t appearance) { return appearance == 0 ? 1 : 2; }

QSize FrameSizeFor(int16_t appearance) {
  return appearance == 0 ? QSize(35, 185) : QSize(37, 195);
}

namespace {

// The frame's edge as lines one pixel wide, in 1x pixels: a flat frame has a black outline, a
// 3-D one a sunken edge (shadow above and left, light below and right, two lines each).
struct EdgeLine {
  QRect line;
  QColor color;
};

std::vector<EdgeLine> EdgeLines(QSize size, int16_t appearance) {
  const int r = size.width() - 1, btm = size.height() - 1;
  auto h = [](int x0, int x1, int y) { return QRect(QPoint(x0, y), QPoint(x1, y)); };
  auto v = [](int x, int y0, int y1) { return QRect(QPoint(x, y0), QPoint(x, y1)); };
  if (appearance == 0) {
    const QColor black(Qt::black);
    return {{h(0, r, 0), black}, {h(0, r, btm), black}, {v(0, 0, btm), black}, {v(r, 0, btm), black}};
  }
  const QColor shadow(128, 128, 128), dark(64, 64, 64), light(Qt::white), face(212, 208, 200);
  return {{h(0, r - 1, 0), shadow},       {v(0, 0, btm - 1), shadow},
          {h(1, r - 2, 1), dark},         {v(1, 1, btm - 2), dark},
          {h(0, r, btm), light},          {v(r, 0, btm), light},
          {h(1, r - 1, btm - 1), face},   {v(r - 1, 1, btm - 1), face}};
}

// Copies the strip into `inner` of the face, each strip pixel as a zoom x zoom square, the
// strip's top `top` zoomed pixels from the inner top.
void BlitZoomed(QImage& face, const QRect& inner, const QImage& strip, int top, int zoom) {
  const QImage src = strip.format() == QImage::Format_RGB32
                         ? strip
                         : strip.convertToFormat(QImage::Format_RGB32);
  std::vector<QRgb> row(size_t(std::max(0, inner.width())));
  int builtFor = -1;
  for (int y = inner.top(); y <= inner.bottom(); ++y) {
    const int rel = y - inner.top() - top;
    if (rel < 0) continue;
    const int sy = rel / zoom;
    if (sy >= src.height()) break;
    if (sy != builtFor) {
      const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
      const int cols = std::min(inner.width(), src.width() * zoom);
      row.assign(row.size(), 0);
      for (int x = 0; x < cols; ++x) row[size_t(x)] = in[x / zoom];
      builtFor = sy;
    }
    auto* out = reinterpret_cast<QRgb*>(face.scanLine(y)) + inner.left();
    const int cols = std::min(inner.width(), src.width() * zoom);
    std::copy(row.begin(), row.begin() + cols, out);
  }
}

// Between whole factors, over the inside already in the background (the strip's and the
// frame's are one colour): every pixel that is not background as a square of `dot` pixels at
// the place the factor gives its corner. The strip is placed by whole face pixels (`top`), so a
// rolling name keeps every dot's size.
void BlitDots(QImage& face, const QRect& inner, const QImage& strip, int top, double zoom,
              QRgb back) {
  const int dot = std::max(1, int(std::lround(zoom)));
  const QImage src = strip.format() == QImage::Format_RGB32
                         ? strip
                         : strip.convertToFormat(QImage::Format_RGB32);
  // Only the rows that can reach the inside.
  const int firstRow = std::max(0, int(std::floor((-top - dot) / zoom)));
  for (int sy = firstRow; sy < src.height(); ++sy) {
    const int y0 = inner.top() + top + Scaled(sy, zoom);
    if (y0 > inner.bottom()) break;
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    for (int sx = 0; sx < src.width(); ++sx) {
      if ((in[sx] | 0xFF000000u) == (back | 0xFF000000u)) continue;
      const int x0 = inner.left() + Scaled(sx, zoom);
      for (int y = std::max(y0, inner.top()); y < std::min(y0 + dot, inner.bottom() + 1); ++y) {
        auto* out = reinterpret_cast<QRgb*>(face.scanLine(y));
        for (int x = x0; x < std::min(x0 + dot, inner.right() + 1); ++x) out[x] = in[sx];
      }
    }
  }
}

QRect scaledRect(const QRect& r, double zoom) {
  return QRect(Scaled(r.x(), zoom), Scaled(r.y(), zoom), Scaled(r.width(), zoom),
               Scaled(r.height(), zoom));
}

}  // namespace

void ComposeChimeiFace(QImage& face, QSize componentSize, const ChimeiFrame& frame,
                       const QImage& strip, int stripTop, double zoom) {
  zoom = std::max(1.0, zoom);
  const QSize size = componentSize.expandedTo(QSize(1, 1));
  if (face.size() != size || face.format() != QImage::Format_ARGB32_Premultiplied)
    face = QImage(size, QImage::Format_ARGB32_Premultiplied);
  face.fill(Qt::transparent);
  QPainter p(&face);
  const QRect outer = scaledRect(QRect(QPoint(0, 0), frame.size), zoom);
  const int b = Scaled(FrameBorder(frame.appearance), zoom);
  const QRect inner = outer.adjusted(b, b, -b, -b);
  p.fillRect(outer, ApiLib::ColorFromBgr(frame.backColor));
  if (!inner.isEmpty()) {
    if (zoom == 1) {
      p.save();
      p.setClipRect(inner);
      p.drawImage(inner.topLeft() + QPoint(0, stripTop), strip);
      p.restore();
    } else if (IsWholeScale(zoom)) {
      p.end();
      BlitZoomed(face, inner.intersected(face.rect()), strip, stripTop, int(zoom));
      p.begin(&face);
    } else {
      p.end();
      BlitDots(face, inner.intersected(face.rect()), strip, stripTop, zoom,
               ApiLib::ColorFromBgr(frame.backColor).rgb());
      p.begin(&face);
    }
  }
  if (!frame.edge) return;
  for (const EdgeLine& e : EdgeLines(frame.size, frame.appearance))
    p.fillRect(scaledRect(e.line, zoom), e.color);
}
