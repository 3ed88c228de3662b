// Windows: the board's three windows are single global instances that reach each other here.
#pragma once

class Form1;
class frmCtl;
class frmOption;

namespace Windows {
Form1* form1();
frmCtl* ctl();
frmOption* option();
void set(Form1* panel, frmCtl* console, frmOption* options);
}  // namespace Windows
