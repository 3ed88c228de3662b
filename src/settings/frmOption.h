// frmOption: the options dialog ("オプション"), created once and only ever hidden.
#pragma once

#include <QDialog>

class frmOption : public QDialog {
  Q_OBJECT
public:
  explicit frmOption(QWidget* parent = nullptr);

  // Start-up loads the dialog without showing it.
  void LoadHidden();
  void SetOptionInfo();
  void GetOptionInfo();
  void SetProp();
};
