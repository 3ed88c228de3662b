// Journey: keypad, stepping, step sounds and the route-setting ticket date.
#include "ride/Journey.h"

#include "support/ApiLib.h"

#include <algorithm>

namespace Journey {

void KeypadPress(Keypad& keypad, int key) {
  if (key == kKeyRoute) {
    keypad.EnteringRoute = true;
    keypad.route.clear();
  } else if (key == kKeySection) {
    keypad.EnteringRoute = false;
    keypad.section.clear();
  } else if (key >= 0 && key <= 9) {
    QString& display = keypad.EnteringRoute ? keypad.route : keypad.section;
    const int limit = keypad.EnteringRoute ? kRouteDigits : kSectionDigits;
    if (display.size() < limit) display += QChar(u'0' + key);
  }
}

void KeypadTakeBack(Keypad& keypad) {
  QString& display = keypad.EnteringRoute ? keypad.route : keypad.section;
  display.chop(1);
}

void KeypadClear(Keypad& keypad) { keypad = Keypad(); }

std::vector<int> ListRows(const QString& digits, int lists) {
  std::vector<int> rows(size_t(std::max(lists, 0)), -1);
  const QString shown = digits.right(lists);
  const qsizetype first = lists - shown.size();
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const int d = shown.at(i).unicode() - u'0';
    rows[size_t(first + i)] = d >= 0 && d <= 9 ? d : -1;
  }
  return rows;
}

int SectionNumber(const QString& digits) {
  int n = 0;
  for (QChar c : digits.trimmed()) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    n = n * 10 + (c.unicode() - u'0');
    if (n > 99999) break;  // far past any section; the load clamps it to 300
  }
  return n;
}

bool CanStep(const DataIo::RouteData& route, Step step) {
  if (route.RecordCount <= 0) return false;
  return step == Step::Back ? route.CurrentIndex > 0 : route.CurrentIndex + 1 < route.RecordCount;
}

bool StepStop(DataIo::RouteData& route, Step step) {
  if (!CanStep(route, step)) return false;
  route.CurrentIndex = int16_t(route.CurrentIndex + (step == Step::Back ? -1 : 1));
  return true;
}

QString StepSoundPath(const DataIo::RouteData& route, const SoundInfo& sound) {
  if (OptionSet(sound.StepSoundAlways)) return sound.StepSound;
  const int column = sound.StepSoundColumn + 1;
  if (column < 1 || column > DataIo::kDataColumns) return QString();
  const int r = route.CurrentIndex + 1;
  if (!DataIo::RouteTable::InRange(r)) return QString();
  switch (route.table(r).Col[size_t(column)]) {
    case 1: return sound.StepSound1;
    case 2: return sound.StepSound2;
    case 3: return sound.StepSound3;
    default: return QString();
  }
}

}  // namespace Journey
