// OptionTransfer: the order of the 61 values, as a table of accessors into the record.
#include "settings/OptionTransfer.h"

#include "settings/SettingsFields.h"

#include <algorithm>

namespace OptionTransfer {
namespace {

struct Slot {
  Value value;
  const SettingsFields::Field* field = nullptr;
  QString& (*text)(SettingsRecord&) = nullptr;
  int16_t& (*i16)(SettingsRecord&) = nullptr;
  uint32_t& (*colour)(SettingsRecord&) = nullptr;
};

Kind kindOf(SettingsFields::Kind k) {
  switch (k) {
    case SettingsFields::Kind::Text: return Kind::Text;
    case SettingsFields::Kind::Check: return Kind::Check;
    case SettingsFields::Kind::Option: return Kind::Option;
    case SettingsFields::Kind::List: return Kind::List;
    default: return Kind::Colour;
  }
}

// The dialog's fields in the order it sets them: step by step, and within a step the values it
// sets early first, then the rest in the file's order.
std::vector<Slot> buildTable() {
  std::vector<Slot> s;
  for (const SettingsFields::Field& f : SettingsFields::All()) {
    if (f.item == 0) continue;
    s.push_back(Slot{{0, f.item, f.control, f.name, kindOf(f.kind), f.listSize, f.optionGroup},
                     &f, f.text, f.i16, f.colour});
  }
  std::stable_sort(s.begin(), s.end(), [](const Slot& a, const Slot& b) {
    if (a.value.item != b.value.item) return a.value.item < b.value.item;
    return a.field->setEarly && !b.field->setEarly;
  });
  for (size_t i = 0; i < s.size(); ++i) s[i].value.number = int(i) + 1;
  return s;
}

const std::vector<Slot>& table() {
  static const std::vector<Slot> s = buildTable();
  return s;
}

using SettingsFields::readable;

bool inRange(const Value& v, int16_t x) {
  switch (v.kind) {
    case Kind::Check: return x >= 0 && x <= 2;
    case Kind::List: return x >= -1 && x < v.listSize;
    default: return true;
  }
}

IniError& lastSetError() {
  static IniError e;
  return e;
}

}  // namespace

const std::vector<Value>& Order() {
  static const std::vector<Value> order = [] {
    std::vector<Value> o;
    for (const Slot& s : table()) o.push_back(s.value);
    return o;
  }();
  return order;
}

const std::vector<const SettingsFields::Field*>& OrderFields() {
  static const std::vector<const SettingsFields::Field*> fields = [] {
    std::vector<const SettingsFields::Field*> f;
    for (const Slot& s : table()) f.push_back(s.field);
    return f;
  }();
  return fields;
}

namespace {
IniError transfer(const SettingsRecord& ini, SettingsRecord& live, const Hooks& hooks) {
  SettingsRecord& from = readable(ini);
  const std::vector<Slot>& all = table();
  for (size_t i = 0; i < all.size(); ++i) {
    const Slot& s = all[i];
    const Value& v = s.value;
    switch (v.kind) {
      case Kind::Text: s.text(live) = s.text(from); break;
      case Kind::Colour: s.colour(live) = s.colour(from); break;
      case Kind::Check:
      case Kind::List: {
        const int16_t x = s.i16(from);
        if (!inRange(v, x)) return IniError::of(IniErrorNo::InvalidPropertyValue);
        s.i16(live) = x;
        break;
      }
      case Kind::Option: {
        const bool on = OptionSet(s.i16(from));
        if (on)
          for (const Slot& other : all)
            if (other.value.group == v.group && &other != &s) other.i16(live) = 0;
        s.i16(live) = OptionValue(on);
        break;
      }
    }
    if (hooks.valueSet) hooks.valueSet(v);
    const bool lastOfItem = i + 1 == all.size() || all[i + 1].value.item != v.item;
    if (lastOfItem && v.item == 6 && hooks.afterPanelPaths) hooks.afterPanelPaths();
    if (lastOfItem && v.item == 8 && hooks.afterInfoNumbers) hooks.afterInfoNumbers();
  }
  if (hooks.setPlgin) hooks.setPlgin(live.seiriken.SeiriPlgFile);
  return IniError::none();
}
}  // namespace

IniError SetOptionInfo(const SettingsRecord& ini, SettingsRecord& live, const Hooks& hooks) {
  lastSetError() = transfer(ini, live, hooks);
  return lastSetError();
}

void GetOptionInfo(const SettingsRecord& live, SettingsRecord& ini) {
  SettingsRecord& from = readable(live);
  for (const Slot& s : table()) {
    switch (s.value.kind) {
      case Kind::Text: s.text(ini) = s.text(from); break;
      case Kind::Colour: s.colour(ini) = s.colour(from); break;
      default: s.i16(ini) = s.i16(from); break;
    }
  }
}

IniError TakeLastSetError() {
  IniError e = lastSetError();
  lastSetError() = IniError::none();
  return e;
}

}  // namespace OptionTransfer
