// ScreenFit: where a window goes so that all of it is on a screen that is there now. A stored
// position may be on a monitor that has since gone, or have grown past a screen's edge.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace ScreenFit {

// The top-left corner for a window whose frame (title bar included) is `frame`, given the
// screens' usable rectangles:
// - a window wholly on the screens stays where it is (also across two monitors side by side);
// - otherwise it moves onto the screen it overlaps most, or, overlapping none, the nearest one,
//   by as little as makes it fit;
// - a window larger than that screen keeps its top-left corner (and title bar) on it.
// With no screen at all the window stays where it is.
QPoint BringOnScreen(const QRect& frame, const QList<QRect>& screens);

}  // namespace ScreenFit
