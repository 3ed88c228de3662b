// DegitFace: paints the face of a segment-digit cell: a row of unlit "8"s with the lit text
// right-aligned over it, segments drawn as polygons so both layers line up exactly.
#pragma once

#include <QImage>
#include <QString>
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
};

// Segment masks: bit 0 = a (top), 1 = b (upper right), 2 = c (lower right), 3 = d (bottom),
// 4 = e (lower left), 5 = f (upper left), 6 = g (middle). Characters seven segments cannot show
// light nothing, like a blank.
uint8_t SegmentMask(QChar c);

// The face in pixels: width = digit width x keta (twips at 15 a pixel), height by size class.
QImage RenderDegitFace(const DegitFaceSpec& look);

// A cell of `keta` digits showing `sample` with these settings, in the default look: the digit
// settings dialog's preview.
QImage DegitPreviewFace(int16_t keta, int32_t sample, int16_t zeroMode, int16_t fillZero,
                        int16_t shift);
QSize DegitFacePixelSize(int16_t keta, int16_t degitSize);

// Draws the segments of one character into the box (used by the face and by previews).
void PaintSegments(QPainter& p, const QRectF& box, uint8_t mask, int16_t style, bool bold,
                   const QColor& color);
