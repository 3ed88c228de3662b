// RideLink: the ride's side of the protocol: its state as a client keeps it, and its commands.
#include "web/RideLink.h"

#include <QObject>

namespace web {

BoardState StateOf(const Ride& ride, const QStringList& cells, const QString& strip, bool lampTest) {
  BoardState s;
  s.cells = cells;
  s.strip = strip;
  s.lampTest = lampTest;
  s.cleared = ride.displayCleared();
  s.lateNight = ride.lateNight();
  s.backlight = ride.backlight();
  s.entryRoute = ride.entry().route;
  s.entrySection = ride.entry().section;
  s.position = ride.route().loaded() ? ride.position() : 0;
  s.count = ride.route().RecordCount;
  s.routeNo = ride.route().RouteNo;
  s.tapePosition = ride.tapePosition();
  for (RideCommand c : Commands()) s.can.insert(CommandName(c), bool(ride.can(c)));
  return s;
}

RideAnswer Run(Ride& ride, const Command& cmd) {
  switch (cmd.command) {
    case RideCommand::Key: return ride.pressKey(cmd.key);
    case RideCommand::TakeBack: return ride.takeBack();
    case RideCommand::ClearEntry: return ride.clearEntry();
    case RideCommand::SetRoute: return ride.setRoute();
    case RideCommand::StepForward: return ride.stepForward();
    case RideCommand::StepBack: return ride.stepBack();
    case RideCommand::DisplayClear: return ride.setDisplayCleared(cmd.on);
    case RideCommand::LateNight: return ride.setLateNight(cmd.on);
    case RideCommand::Backlight: return ride.setBacklight(cmd.index);
    case RideCommand::TapeNext: return ride.tapeNext();
    case RideCommand::TapeBack: return ride.tapeBack();
    case RideCommand::TapeStop: return ride.tapeStop();
    case RideCommand::Company: break;  // the console's own choice
  }
  return RideAnswer::no(QStringLiteral("unknown command"));
}

void FollowRide(Ride& ride, QObject* context, std::function<void()> changed) {
  QObject::connect(&ride, &Ride::stripChanged, context, changed);
  QObject::connect(&ride, &Ride::displayClearChanged, context, changed);
  QObject::connect(&ride, &Ride::cellsChanged, context, changed);
  QObject::connect(&ride, &Ride::lampTestStarted, context, changed);
  QObject::connect(&ride, &Ride::zerosShown, context, changed);
  QObject::connect(&ride, &Ride::entryChanged, context, changed);
  QObject::connect(&ride, &Ride::lateNightChanged, context, changed);
  QObject::connect(&ride, &Ride::backlightChanged, context, changed);
  QObject::connect(&ride, &Ride::commandsChanged, context, changed);
  QObject::connect(&ride, &Ride::tapePositionChanged, context, changed);
  QObject::connect(&ride, &Ride::routeSet, context, changed);
  QObject::connect(&ride, &Ride::stepped, context, changed);
  QObject::connect(&ride, &Ride::builtinFaceRequested, context, changed);
  QObject::connect(&ride, &Ride::pictureFaceRequested, context, changed);
}

}  // namespace web
