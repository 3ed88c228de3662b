// SettingsRecord: the dialog's design-time values and the one live instance.
#include "settings/SettingsRecord.h"

#include "support/ApiLib.h"

SettingsRecord SettingsRecord::DesignDefaults() {
  SettingsRecord r;
  r.panel.SeiriNumColor = {0x008000, 0x00C000, 0xC0FFC0};
  r.panel.PanelAuto = kOptionOn;
  r.panel.PanelOffBuiltin = kOptionOn;
  r.panel.PanelOn1Builtin = kOptionOn;
  r.panel.PanelOn2Builtin = kOptionOn;
  r.degitColor.DegitBackColor = 0x808080;
  r.degitColor.DegitBaseForeColor = 0x969696;
  r.degitColor.DegitForeColor = 0x72D2F8;
  r.chimei.ChimeiBackColor = 0x808080;
  r.chimei.ChimeiForeColor = 0x00FFFF;
  r.chimei.ChimeiFontMode = -1;  // the font list starts with nothing selected
  r.sound.StepSoundAlways = kOptionOn;
  r.sound.StepSoundAsync = kOptionOn;
  r.sound.PreTapeSoundAlways = kOptionOn;
  r.sound.PreTapeSoundSync = kOptionOn;
  r.seiriken.DateSystemPrint = kOptionOn;
  r.seiriken.FixedDate = ApiLib::SlashDateText(ApiLib::Now().date());
  r.ctl.ChimeiSpeed = 1;
  r.CellCount = 50;
  return r;
}

