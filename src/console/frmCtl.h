// frmCtl: the operation console ("集中操作盤"), the operator's window.
#pragma once

#include <QWidget>

class frmCtl : public QWidget {
  Q_OBJECT
public:
  explicit frmCtl(QWidget* parent = nullptr);

  // The backlight switch: face picture and ticket-number colours for OFF (0), ON1, ON2.
  void Option4_Click(int index);
  int selectedBacklight() const { return backlight_; }

  void GetCtrlDataInfo();
  void SetCtrlDataInfo();

private:
  int backlight_ = 0;
};
