// frmCtl: the console window.
#include "console/frmCtl.h"

#include "support/ApiLib.h"

frmCtl::frmCtl(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("集中操作盤"));
  setFixedSize(ApiLib::TwipsToPx(5385), ApiLib::TwipsToPx(6000));
}

void frmCtl::Option4_Click(int index) { backlight_ = index; }
void frmCtl::GetCtrlDataInfo() {}
void frmCtl::SetCtrlDataInfo() {}
