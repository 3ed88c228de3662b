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

QRect Zoomed(const QRect& r, int zoom) { return QRect(r.topLeft() * zoom, r.size() * zoom); }

int FitZoom(QSize area) {
  const QSize board = ClientSize();
  const int z = std::min(area.width() / board.width(), area.height() / board.height());
  return ClampZoom(z);
}
}  // namespace PanelLayout
