// AppIdentity: how the desktop knows the program: its application name, the desktop entry it
// was started from, the X11 window class and the windows' icon, so both windows group under
// the menu entry's icon.
#pragma once

#include <QIcon>

class QGuiApplication;

namespace AppIdentity {

// The id of the desktop entry, the icon and the AppStream metadata.
inline constexpr char kAppId[] = "io.github.k31.K31";
// The application name, and the X11 window class "K31" Qt derives from it.
inline constexpr char kAppName[] = "k31";

// Before the QApplication: X11 takes the window class from the resource name, which would
// otherwise be the program file's name.
void PrepareWindowClass();
// After it: the application name, the desktop file name and the windows' icon.
void Apply(QGuiApplication& app);
// The icon from the program's own resources, else from the installed theme.
QIcon WindowIcon();

}  // namespace AppIdentity
