// AppIdentity: how the desktop knows the program: its application name, the desktop entry it
// was started from, the X11 window class and the windows' icon, so both windows group under
// the menu entry's icon.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace AppIdentity {

// The id of the desktop entry, the icon and the AppStream metadata.
inline constexpr char kAppId[] = "io.github.k31.K31";
// The X11 window class (WM_CLASS "k31", "K31"): Qt takes the class from the application name
// and the instance from the resource name, which would otherwise be the program file's name.
// Desktops group the windows under the menu entry by the class (StartupWMClass).
inline constexpr char kAppName[] = "K31";
inline constexpr char kResourceName[] = "k31";

// Before the QApplication: the resource name.
void PrepareWindowClass();
// After it: the application name and the desktop file name.
void Apply();
// The icon's pictures from the program's own resources, at the sizes a window shows; on any
// thread once the application exists (they take a millisecond to decode: the windows are built
// meanwhile).
QList<QImage> WindowIconImages();
// The windows' icon from those pictures, else from the installed theme. Set on the application
// before the first window is shown.
QIcon WindowIcon(const QList<QImage>& images);
QIcon WindowIcon();

}  // namespace AppIdentity
