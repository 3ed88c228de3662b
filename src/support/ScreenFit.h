// ScreenFit: where a window goes so that all of it is on a screen that is there now (a stored
// position may be on a monitor that has since gone, or have grown past a screen's edge), and
// which monitor a kept name means.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>

namespace ScreenFit {

// The top-left corner for a window whose frame (title bar included) is `frame`, given the
// screens' usable rectangles:
// - a window wholly on the screens stays where it is (also across two monitors side by side);
// - otherwise it moves onto the screen it overlaps most, or, overlapping none, the nearest one,
//   by as little as makes it fit;
// - a window larger than that screen keeps its top-left corner (and title bar) on it.
// With no screen at all the window stays where it is.
QPoint BringOnScreen(const QRect& frame, const QList<QRect>& screens);

// The names monitors are kept by: the window system's names, with " #2", " #3" after a name
// that several share (separate X screens may all be called "screen"), so each is one monitor.
QStringList MonitorKeys(const QStringList& names);
// The index of the monitor to show the board on: the one of that name, else the primary one.
int ChooseMonitor(const QStringList& keys, const QString& wanted, int primary);

}  // namespace ScreenFit
