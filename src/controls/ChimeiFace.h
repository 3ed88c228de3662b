// ChimeiFace: the painted face of the stop-name strip: the frame with its border and, inside
// it, the part of the dot strip that the frame shows at the strip's current position.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

struct ChimeiFrame {
  QSize size{37, 196};
  int16_t appearance = 1;  // 0 flat, anything else three-dimensional
  uint32_t backColor = 0x808080;
  // Whether the edge is drawn. A strip set into a board's face (behind its glass) has none:
  // its border is background like the rest of the frame, in the same place.
  bool edge = true;
};

// Width of the frame's border: a flat frame has a single line, a 3-D one a sunken edge.
int FrameBorder(int16_t appearance);
// The frame's size after `Appearance` is set at run time.
QSize FrameSizeFor(int16_t appearance);

// Paints the component of `componentSize`: the frame at (0, 0), the strip at the frame's inner
// top-left moved by `stripTop` pixels, clipped to the frame's inside. Outside the frame the
// face is transparent, so the panel shows through.
// `face` is reused when it already has the component's size.
//
// At a zoom above 1, `componentSize` and `stripTop` are in zoomed pixels while the frame and
// the strip stay in their own 1x pixels. At a whole zoom every strip pixel becomes a
// zoom x zoom square, so each dot is an exact square on an exact multiple of the dot pitch with
// nothing between the dots. Between whole factors each lit strip pixel becomes a square of the
// nearest whole size, placed where the factor puts it: every dot is the same square, and the
// gaps between them differ by at most one pixel. The border grows with the zoom.
void ComposeChimeiFace(QImage& face, QSize componentSize, const ChimeiFrame& frame,
                       const QImage& strip, int stripTop, double zoom = 1);
