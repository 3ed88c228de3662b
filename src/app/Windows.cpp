// Windows: the global instances.
#include "app/Windows.h"

namespace {
Form1* gForm1 = nullptr;
frmCtl* gCtl = nullptr;
frmOption* gOption = nullptr;
}  // namespace

namespace Windows {
Form1* form1() { return gForm1; }
frmCtl* ctl() { return gCtl; }
frmOption* option() { return gOption; }
void set(Form1* panel, frmCtl* console, frmOption* options) {
  gForm1 = panel;
  gCtl = console;
  gOption = options;
}
}  // namespace Windows
