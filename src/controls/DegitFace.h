// DegitFace: paints the face of a segment-digit cell: a row of unlit "8"s with the lit text
// right-aligned over it, segments drawn as polygons so both layers line up exactly. A face can
// be drawn at a zoom factor: the polygons are drawn anew at that size, and above 1x the lit
// segments glow, the way a lamp behind glass does when one looks at it closely.
#pragma once

#include "controls/Zoom.h"

#include <QImage>
#include <QPolygonF>
#include <QString>
#include <array>
#include <cstdint>

class QPainter;

struct DegitFaceSpec {
  int16_t keta = 4;
  int16_t degitSize = 0;
  int16_t degitStyle = 0;  // 1: B face, 2: C face, anything else: A face
  bool bold = true;
  int spacing = 0;         // extra pixels between characters
  uint32_t backColor = 0x808080;
  uint32_t baseForeColor = 0x969696;
  uint32_t degitForeColor = 0x72D2F8;
  QString shownText;       // already through DegitShownText
  double zoom = 1;         // factor 1..MaxZoom, whole or not
  bool glow = true;        // the halo of lit segments, above 1x (never at 1x)
  bool operator==(const DegitFaceSpec&) const = default;
};


// Segment masks: bit 0 = a (top), 1 = b (upper right), 2 = c (lower right), 3 = d (bottom),
// 4 = e (lower left), 5 = f (upper left), 6 = g (middle). Characters seven segments cannot show
// light nothing, like a blank.
uint8_t SegmentMask(QChar c);

// The face in pixels: width = digit width x keta (twips at 15 a pixel), height by size class,
// both times the zoom (rounded to whole pixels).
QImage RenderDegitFace(const DegitFaceSpec& look);
// The whole faces RenderDegitFace keeps: those of one zoom, at most this many (a few steps of
// the panel's fifty cells and its clock) and this many bytes.
inline constexpr int kMaxDegitFacesCached = 256;
inline constexpr qsizetype kMaxDegitFaceBytes = 16 * 1024 * 1024;
struct DegitFaceCacheUse {
  qsizetype faces = 0;
  qsizetype bytes = 0;
};
DegitFaceCacheUse DegitFaceCacheInUse();
QSize DegitFacePixelSize(int16_t keta, int16_t degitSize, double zoom = 1);

// A cell of `keta` digits showing `sample` with these settings, in the default look: the digit
// settings dialog's preview.
QImage DegitPreviewFace(int16_t keta, int32_t sample, int16_t zeroMode, int16_t fillZero,
                        int16_t shift);

// A soft halo around what `shape` covers, in `color`: the shape's coverage blurred over about
// `radius` pixels and multiplied by `gain` (a thin shape spreads thin), at most `strength`
// opaque. The image is `radius` * 2 larger on every side.
QImage GlowOf(const QImage& shape, const QColor& color, int radius, double strength,
              double gain = 1.0);

// The seven segments of a character in the box, a (top) to g (middle) as in SegmentMask, in
// the face's style: the one geometry the panel, its previews and the web view all draw.
std::array<QPolygonF, 7> SegmentShapes(const QRectF& box, int16_t style, bool bold);
// Draws the segments of one character into the box (used by the face and by previews).
void PaintSegments(QPainter& p, const QRectF& box, uint8_t mask, int16_t style, bool bold,
                   const QColor& color);
