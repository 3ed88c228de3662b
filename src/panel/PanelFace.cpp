// PanelFace: a dark moulded housing with a smoked glass window over the fare grid, the
// stop-name window at the left and the maker's plate, the way the board looks switched off.
#include "panel/PanelFace.h"

#include "controls/Zoom.h"
#include "panel/PanelLayout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QImage BuiltinPanelFace(double zoom, int backlight) {
  QImage img(PanelLayout::ScaledSize(PanelLayout::ClientSize(), ClampScale(zoom)), QImage::Format_RGB32);
  QPainter p(&img);
  PaintBuiltinPanelFace(p, zoom, backlight);
  return img;
}

void PaintBuiltinPanelFace(QPainter& p, double zoom, int backlight) {
  backlight = backlight < 0 ? 0 : backlight > 2 ? 2 : backlight;
  zoom = ClampScale(zoom);
  const QSize size = PanelLayout::ClientSize();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // Everything below is laid out in 1x pixels; the scale draws it anew at the zoom.
  if (zoom > 1) p.scale(zoom, zoom);

  // Housing: charcoal with a soft top light.
  QLinearGradient body(0, 0, 0, size.height());
  body.setColorAt(0.0, QColor(62, 64, 68));
  body.setColorAt(0.5, QColor(40, 42, 45));
  body.setColorAt(1.0, QColor(28, 29, 31));
  p.fillRect(QRect(QPoint(0, 0), size), body);
  p.setPen(QPen(QColor(90, 92, 96), 1));
  p.drawRoundedRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3), 6, 6);

  // The glass over the fare grid.
  const QRect first = PanelLayout::LabelRect(1), last = PanelLayout::CellRect(50);
  QRectF glass(first.left() - 10, first.top() - 9, last.right() - first.left() + 21,
               last.bottom() - first.top() + 18);
  // Switched on, the lamps behind the glass light it from within: a dim glow at ON1, a brighter
  // one at ON2, brightest at the middle of the grid.
  QLinearGradient smoke(glass.topLeft(), glass.bottomRight());
  static constexpr QRgb kSmoke[3][2] = {{qRgb(14, 15, 16), qRgb(6, 6, 7)},
                                         {qRgb(34, 38, 36), qRgb(20, 23, 22)},
                                         {qRgb(58, 64, 60), qRgb(34, 39, 37)}};
  smoke.setColorAt(0.0, QColor(kSmoke[backlight][0]));
  smoke.setColorAt(1.0, QColor(kSmoke[backlight][1]));
  p.setPen(QPen(QColor(18, 18, 20), 2));
  p.setBrush(smoke);
  p.drawRoundedRect(glass, 4, 4);
  if (backlight > 0) {
    QRadialGradient glow(glass.center(), glass.width() / 2);
    glow.setColorAt(0.0, QColor(255, 250, 225, backlight == 1 ? 22 : 44));
    glow.setColorAt(1.0, QColor(255, 250, 225, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(glass.adjusted(1, 1, -1, -1), 4, 4);
  }

  // The stop-name window.
  const QRect strip = PanelLayout::StripRect();
  p.setBrush(QColor(8, 8, 9));
  p.drawRoundedRect(QRectF(strip).adjusted(-6, -6, 6, 6), 4, 4);

  // Screws at the four corners.
  for (QPointF c : {QPointF(12, 12), QPointF(size.width() - 12, 12), QPointF(12, size.height() - 12),
                    QPointF(size.width() - 12, size.height() - 12)}) {
    QRadialGradient g(c - QPointF(1, 1), 4);
    g.setColorAt(0, QColor(150, 150, 155));
    g.setColorAt(1, QColor(70, 70, 74));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, 3.5, 3.5);
    p.setPen(QPen(QColor(40, 40, 42), 1));
    p.drawLine(c + QPointF(-2, 0), c + QPointF(2, 0));
  }

  // The maker's plate under the stop-name window.
  QFont plate(QStringLiteral("IPAGothic"));
  plate.setPixelSize(9);
  plate.setBold(true);
  p.setFont(plate);
  p.setPen(QColor(150, 152, 156));
  p.drawText(QRect(strip.left() - 12, strip.bottom() + 10, strip.width() + 24, 12),
             Qt::AlignCenter, QStringLiteral("K31"));
  plate.setPixelSize(10);
  plate.setBold(false);
  p.setFont(plate);
  p.setPen(QColor(120, 122, 126));
  p.drawText(QRect(int(glass.left()), 4, int(glass.width()), 16), Qt::AlignCenter,
             QStringLiteral("運　賃　表　示　器"));
  p.restore();
}
