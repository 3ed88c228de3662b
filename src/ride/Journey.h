// Journey: the operator's journey rules without a window: keypad entry, stepping between the
// route's ends, the step sound of a stop and the ticket date kept at route setting.
#pragma once

#include "route/DataIo.h"
#include "settings/SettingsRecord.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace Journey {

constexpr int kRouteDigits = 5;
constexpr int kSectionDigits = 3;
constexpr int kKeyRoute = 10;    // CommandButton1(10) "系統"
constexpr int kKeySection = 11;  // CommandButton1(11) "区間"

// What the keypad panel holds: the two displays Label2(0) and Label2(2), and where digits go.
struct Keypad {
  bool EnteringRoute = false;  // before "系統" is pressed, digits go to the section
  QString route;
  QString section;
};
void KeypadPress(Keypad& keypad, int key);
// Takes back the last digit of the display that digits go to; nothing when it is empty.
void KeypadTakeBack(Keypad& keypad);
// Empties both displays; digits go to the section again, as at start.
void KeypadClear(Keypad& keypad);

// The list panel typed at like the keypad: the number stands right-aligned in its lists, the
// lists in front of it without a selection (so they add nothing to it). Row per list, -1 for
// none; digits past the lists' count are dropped from the left.
std::vector<int> ListRows(const QString& digits, int lists);

// The entered section as a number: the digits read as far as they go, empty as 0.
int SectionNumber(const QString& digits);

enum class Step { Back = 0, Forward = 1 };
// Whether there is a stop to move to that way: not at that end, and a route with stops.
bool CanStep(const DataIo::RouteData& route, Step step);
// Moves the current stop by one; false (and nothing changed) where CanStep says no.
bool StepStop(DataIo::RouteData& route, Step step);

// The sound for arriving at the current stop: the one sound, or the column's choice of three;
// empty for none.
QString StepSoundPath(const DataIo::RouteData& route, const SoundInfo& sound);

}  // namespace Journey
