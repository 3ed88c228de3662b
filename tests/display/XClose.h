// The close request a window manager sends when the title bar's cross is clicked
// (WM_DELETE_WINDOW), for a display that has no window manager.
#pragma once

#include <QString>

namespace xtest {
bool SendWindowClose(const QString& display, unsigned long window);
}
