// ChimeiFace: frame border and strip composition.
#include "controls/ChimeiFace.h"

#include "support/ApiLib.h"

#include <QPainter>

int FrameBorder(int16_t appearance) { return appearance == 0 ? 1 : 2; }

QSize FrameSizeFor(int16_t appearance) {
  return appearance == 0 ? QSize(35, 185) : QSize(37, 195);
}

void ComposeChimeiFace(QImage& face, QSize componentSize, const ChimeiFrame& frame,
                       const QImage& strip, int stripTop) {
  const QSize size = componentSize.expandedTo(QSize(1, 1));
  if (face.size() != size || face.format() != QImage::Format_ARGB32_Premultiplied)
    face = QImage(size, QImage::Format_ARGB32_Premultiplied);
  face.fill(Qt::transparent);
  QPainter p(&face);
  const QRect outer(QPoint(0, 0), frame.size);
  const int b = FrameBorder(frame.appearance);
  const QRect inner = outer.adjusted(b, b, -b, -b);
  p.fillRect(outer, ApiLib::ColorFromBgr(frame.backColor));
  if (!inner.isEmpty()) {
    p.save();
    p.setClipRect(inner);
    p.drawImage(inner.topLeft() + QPoint(0, stripTop), strip);
    p.restore();
  }
  const int r = outer.right(), btm = outer.bottom();
  if (frame.appearance == 0) {
    p.setPen(Qt::black);
    p.drawRect(outer.adjusted(0, 0, -1, -1));
  } else {
    // A sunken edge: shadow above and left, light below and right, two lines each.
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 0, r - 1, 0);
    p.drawLine(0, 0, 0, btm - 1);
    p.setPen(QColor(64, 64, 64));
    p.drawLine(1, 1, r - 2, 1);
    p.drawLine(1, 1, 1, btm - 2);
    p.setPen(Qt::white);
    p.drawLine(0, btm, r, btm);
    p.drawLine(r, 0, r, btm);
    p.setPen(QColor(212, 208, 200));
    p.drawLine(1, btm - 1, r - 1, btm - 1);
    p.drawLine(r - 1, 1, r - 1, btm - 1);
  }
}
