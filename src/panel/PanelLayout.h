// PanelLayout: where the K31 board's parts sit on the panel window, in twips as designed.
#pragma once

#include <QRect>

namespace PanelLayout {
constexpr int ClientWidthTwips = 10650, ClientHeightTwips = 3660;
constexpr int CellCount = 50;
constexpr int CellWidthTwips = 780, CellHeightTwips = 300;
constexpr int LabelWidthTwips = 780, LabelHeightTwips = 240;
constexpr int CellRowTops[5] = {705, 1290, 1860, 2445, 3030};
constexpr int LabelRowTops[5] = {450, 1005, 1590, 2175, 2760};
constexpr int ColumnLefts[10] = {1935, 2781, 3627, 4473, 5319, 6165, 7005, 7860, 8715, 9570};
constexpr int StripLeft = 480, StripTop = 375, StripWidthPx = 37, StripHeightPx = 196;

// Cell n (1..50) and label n share row (n - 1) div 10, column (n - 1) mod 10.
inline int RowOf(int n) { return (n - 1) / 10; }
inline int ColumnOf(int n) { return (n - 1) % 10; }

// Rectangles in pixels.
QRect CellRect(int n);
QRect LabelRect(int n);
QRect TimeCellRect(int i);
QRect StripRect();
QSize ClientSize();

// A rectangle of the 1x layout on a board drawn at `zoom`: each corner and size rounded to
// whole pixels, so parts of one size stay one size (the gaps between them may differ by one).
QRect Zoomed(const QRect& r, double zoom);
QSize ScaledSize(QSize s, double zoom);
// The largest whole zoom (1..6) at which the board fits into `area`.
int FitZoom(QSize area);
// The largest factor (1..6, not only whole ones) at which the board fits into `area`. Below 1x
// the strip's dots could not stay apart, so a smaller area gets 1x.
double FitScale(QSize area);
}  // namespace PanelLayout
