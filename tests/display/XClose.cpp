// XClose: the client message, through the X library loaded at run time (the tests link no X
// library of their own). Kept apart: the X headers' macros do not mix with Qt's.
#include "XClose.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace xtest {

bool SendWindowClose(const QString& display, unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return false;
  auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto intern = reinterpret_cast<Atom (*)(Display*, const char*, int)>(dlsym(x11, "XInternAtom"));
  auto send = reinterpret_cast<int (*)(Display*, Window, int, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (open && intern && send && flush && closeDisplay) {
    if (Display* d = open(display.toLocal8Bit().constData())) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = window;
      e.xclient.message_type = intern(d, "WM_PROTOCOLS", 0);
      e.xclient.format = 32;
      e.xclient.data.l[0] = long(intern(d, "WM_DELETE_WINDOW", 0));
      e.xclient.data.l[1] = CurrentTime;
      sent = send(d, window, 0, NoEventMask, &e) != 0;
      flush(d);
      closeDisplay(d);
    }
  }
  dlclose(x11);
  return sent;
}

}  // namespace xtest
