// SettingsFields: every value of the settings file, once, in the file's order: its name, its
// kind, its group, and, for the options dialog's 61, the control that shows it, the list size
// and its step in the dialog's transfer. The file codec, the transfer and the dialog's binding
// all walk this one table, so a new field is one new row.
#pragma once

#include "settings/SettingsRecord.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace SettingsFields {

enum class Kind { Text, Check, Option, List, Colour, Int16, Int32 };

// Groups of option buttons: selecting one clears the rest, as on the dialog.
enum OptionGroup {
  kNoGroup = 0,
  kPanelMode,    // Option3(0), (1)
  kPanelOff,     // Option3(7), (6)
  kPanelOn1,     // Option3(3), (2)
  kPanelOn2,     // Option3(4), (5)
  kStepPlay,     // Option6
  kStepChoice,   // Option2(0), (1)
  kTapePlay,     // Option7
  kTapeChoice,   // Option2(2), (3)
  kTicketDate,   // Option4
};

struct Field {
  const char* name = "";         // the record's field, "DataColumnIndex"
  int group = 0;                 // 1..8, the file's group
  Kind kind = Kind::Text;
  const char* control = nullptr; // the dialog's control, "Combo4(4)"; none: not on the dialog
  int listSize = 0;              // lists: entries; -1 (no entry selected) is always allowed
  int item = 0;                  // 1..13, the numbered step of the dialog's transfer; 0: none
  int optionGroup = kNoGroup;
  // The dialog sets it before the other values of its step (the file keeps it after them).
  bool setEarly = false;
  QString& (*text)(SettingsRecord&) = nullptr;
  int16_t& (*i16)(SettingsRecord&) = nullptr;  // Check, Option, List, Int16
  int32_t& (*i32)(SettingsRecord&) = nullptr;
  uint32_t& (*colour)(SettingsRecord&) = nullptr;
};

// Groups 1 to 8 in the file's order. The custom colours, the cell count and the cell entries
// (groups 9 to 11) follow them in the file as fixed arrays.
const std::vector<Field>& All();

// The accessors only hand out references; reading through them never writes.
inline SettingsRecord& readable(const SettingsRecord& r) { return const_cast<SettingsRecord&>(r); }

}  // namespace SettingsFields
