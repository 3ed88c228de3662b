// RideLink: the web server's link to the ride, on the board's side of the module: a client's
// checked command carried out on the ride, and every change the ride announces.
#pragma once

#include "web/WebProtocol.h"

#include <functional>

class QObject;

namespace web {

// Carries out a ride's command (not the timetable's) under the ride's own rules.
RideAnswer Run(Ride& ride, const Command& command);
// Calls `changed` (in `context`) on every change the ride announces that a view shows.
void FollowRide(Ride& ride, QObject* context, std::function<void()> changed);

}  // namespace web
