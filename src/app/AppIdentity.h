// AppIdentity: how the desktop knows the program: its application name, the desktop entry it
// was started from, the X11 window class and the windows' icon, so both windows group under
// the menu entry's icon.
#pragma once

#include <QIcon>

class QGuiApplication;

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
// After it: the application name, the desktop file name and the windows' icon.
void Apply(QGuiApplication& app);
// The icon from the program's own resources, else from the installed theme.
QIcon WindowIcon();

}  // namespace AppIdentity
