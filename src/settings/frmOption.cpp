// frmOption: the options dialog and the application of its settings to the panel.
#include "settings/frmOption.h"

#include "app/Windows.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/mdlK31_000.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"

#include <QLabel>

frmOption::frmOption(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("オプション"));
  setFixedSize(ApiLib::TwipsToPx(9570), ApiLib::TwipsToPx(5610));
}

void frmOption::LoadHidden() {}

void frmOption::SetOptionInfo() {}

void frmOption::GetOptionInfo() {}

void frmOption::SetProp() {
  const SettingsRecord& s = Live();
  Form1* panel = Windows::form1();
  for (int i = 1; i <= 50; ++i) panel->lblSeiriNum(i)->setVisible(s.panel.UseSeiriNumAuto != 0);
  mdlK31_000::SeirikenNumSet(s.panel.SeiriNumMode, s.panel.SeiriNumZeroPad);
  const int backlight = Windows::ctl() ? Windows::ctl()->selectedBacklight() : 0;
  const QColor labelColor = ApiLib::ColorFromBgr(s.panel.SeiriNumColor[size_t(backlight)]);
  for (int i = 1; i <= 50; ++i) {
    QLabel* l = panel->lblSeiriNum(i);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, labelColor);
    l->setPalette(pal);
  }
  auto colour = [&](M_Degit* cell) {
    cell->setBackColor(s.degitColor.DegitBackColor);
    cell->setBaseForeColor(s.degitColor.DegitBaseForeColor);
    cell->setDegitForeColor(s.degitColor.DegitForeColor);
  };
  for (int i = 1; i <= 50; ++i) colour(panel->Degit(i));
  colour(panel->TimeDegit(0));
  colour(panel->TimeDegit(1));
  ChimeiCtl_A* strip = panel->ChimeiCtl();
  strip->setBackColor(s.chimei.ChimeiBackColor);
  strip->setForeColor(s.chimei.ChimeiForeColor);
  strip->setFontMode(s.chimei.ChimeiFontMode);
  strip->setFontBold(s.chimei.ChimeiFontBold == 1);
  if (Windows::ctl()) Windows::ctl()->Option4_Click(backlight);
}
