// PanelLayout: twips to pixels for the panel's parts.
#include "panel/PanelLayout.h"

#include "controls/Zoom.h"
#include "support/ApiLib.h"

#include <algorithm>

using ApiLib::TwipsToPx;

namespace PanelLayout {
QRect CellRect(int n) {
  return QRect(TwipsToPx(ColumnLefts[ColumnOf(n)]), TwipsToPx(CellRowTops[RowOf(n)]),
               TwipsToPx(CellWidthTwips), TwipsToPx(CellHeightTwips));
}
QRect LabelRect(int n) {
  return QRect(TwipsToPx(ColumnLefts[ColumnOf(n)]), TwipsToPx(LabelRowTops[RowOf(n)]),
               TwipsToPx(LabelWidthTwips), TwipsToPx(LabelHeightTwips));
}
QRect TimeCellRect(int i) {
  return QRect(TwipsToPx(i == 0 ? 5445 : 5850), TwipsToPx(30), TwipsToPx(390), TwipsToPx(300));
}
QRect StripRect() {
  return QRect(TwipsToPx(StripLeft), TwipsToPx(StripTop), StripWidthPx, StripHeightPx);
}
QSize ClientSize() { return QSize(TwipsToPx(ClientWidthTwips), TwipsToPx(ClientHeightTwips)); }

QRect Zoomed(const QRect& r, double zoom) {
  return QRect(QPoint(Scaled(r.x(), zoom), Scaled(r.y(), zoom)), ScaledSize(r.size(), zoom));
}

QSize ScaledSize(QSize s, double zoom) { return QSize(Scaled(s.width(), zoom), Scaled(s.height(), zoom)); }

int FitZoom(QSize area) {
  const QSize board = ClientSize();
  const int z = std::min(area.width() / board.width(), area.height() / board.height());
  return ClampZoom(z);
}

double FitScale(QSize area) {
  const QSize board = ClientSize();
  double z = std::min(double(area.width()) / board.width(), double(area.height()) / board.height());
  z = ClampScale(z);
  // Kept to whole hundredths, down: the board never rounds up past the area's edge.
  z = std::floor(z * 100.0 + 1e-9) / 100.0;
  return ClampScale(z);
}
}  // namespace PanelLayout
