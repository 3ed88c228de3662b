// OptionTransfer: the 61 values the options dialog moves between the settings file's record
// and the live settings its controls stand for, always in one order:
// SetOptionInfo after the file is read, GetOptionInfo before it is written.
//
// The settings loader moves the values itself just before it calls the dialog's SetOptionInfo
// and just after its GetOptionInfo, so a dialog whose controls read and write the live settings directly
// needs nothing more. A dialog may also call these from its own SetOptionInfo, passing the
// three side effects of the load as hooks: the values are then moved a second time, unchanged.
// CustColors is not one of the 61; the loader copies it with them, for the colour chooser.
#pragma once

#include "settings/IniCodec.h"
#include "settings/SettingsFields.h"
#include "settings/SettingsRecord.h"

#include <QString>
#include <functional>
#include <vector>

namespace OptionTransfer {

enum class Kind { Text, Check, Option, List, Colour };

// One value of the order.
struct Value {
  int number = 0;              // 1..61
  int item = 0;                // 1..13, the numbered steps of the order
  const char* control = "";    // the dialog's control, "Combo4(4)"
  const char* field = "";      // the record's field, "DataColumnIndex"
  Kind kind = Kind::Text;
  int listSize = 0;            // lists: entries; -1 (no entry selected) is always allowed
  int group = 0;               // option buttons: the group of buttons they belong to
};

// The 61 values in the order of the transfer.
const std::vector<Value>& Order();
// The same values as rows of the settings table, index for index with Order().
const std::vector<const SettingsFields::Field*>& OrderFields();

struct Hooks {
  // After each value has landed in the live settings: the dialog shows it in its control and
  // runs the control's click handling. An option button set true has already cleared the other
  // buttons of its group in the live settings.
  std::function<void(const Value&)> valueSet;
  // Right after the three panel paths (item 6): the console's backlight switch with the
  // selected backlight.
  std::function<void()> afterPanelPaths;
  // Right after the information numbers (item 8): the preview digit takes the three digit
  // colours.
  std::function<void()> afterInfoNumbers;
  // After the last value: load the ticket plug-in from its path (the result is ignored).
  std::function<void(const QString& plugin)> setPlgin;
};

// Record -> live settings. Texts and colours go as they are; a check box takes 0, 1 or 2; an
// option button takes any non-zero value as selected (-1); a list takes an index in its list
// or -1 for none. A value outside that stops the transfer before it (error 380): the values
// before it stay, the hooks after it do not run.
IniError SetOptionInfo(const SettingsRecord& ini, SettingsRecord& live, const Hooks& hooks = {});
// Live settings -> record, the same 61 values, nothing converted.
void GetOptionInfo(const SettingsRecord& live, SettingsRecord& ini);

// The load goes through the dialog, whose SetOptionInfo has no result: the settings loader
// asks TakeLastSetError() afterwards how the last transfer into the live settings ended.
IniError TakeLastSetError();

}  // namespace OptionTransfer
