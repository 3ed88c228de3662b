// WebProtocol: the messages between the board and a browser (or any program that wants to show
// or drive the board): JSON text frames over one WebSocket, versioned. The board sends the whole
// state when a client connects and then only what changed; a client sends commands and gets an
// answer to each. docs/web-protocol.md is the written form of this file.
#pragma once

#include "ride/Ride.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace web {

constexpr int kProtocolVersion = 1;
// A command is a small object: anything longer is refused unread.
constexpr qsizetype kMaxCommandBytes = 512;

// What a view of the board shows, as a client keeps it.
struct BoardState {
  QStringList cells;  // the fifty cells as the panel shows them ("" for a dark cell)
  QString strip;      // the stop name on the strip ("" while dark)
  bool lampTest = false;
  bool cleared = false;
  bool lateNight = false;
  int backlight = 0;
  QString entryRoute, entrySection;
  int position = 0;  // 1-based record shown, 0 without a route
  int count = 0;     // records of the route
  QString routeNo;
  int tapePosition = 0;
  // Which commands the board would take now, by their protocol names.
  QJsonObject can;
  // The timetable ride, when the board has one: its state by name ("idle", "starting",
  // "running", "paused", "between", "ended") and what it says it is doing or waiting for.
  QString timetableState;
  QString timetableStatus;
  // What a view needs to draw the board as the panel does (BoardDescription): the look's
  // colours and the labels' face, the labels, the strip's dots, where its roll stands (null while still) and which face picture
  // shows (a key that changes with the picture; the picture itself is at /face.png).
  QJsonObject look;
  QStringList labels;  // the cells' ticket-number labels as shown ("" hidden)
  QJsonObject dots;
  QJsonValue roll;
  QString face;
  bool operator==(const BoardState&) const = default;
};

// The protocol names of the commands, and the ride's command each stands for.
QString CommandName(RideCommand command);
std::optional<RideCommand> CommandOf(const QString& name);
// Every command a client may send, in a stable order.
const QList<RideCommand>& Commands();

// The timetable ride's commands: 開始 (which goes on with a paused ride) and 一時停止. They
// drive the timetable's driver, not the ride itself, so they are not RideCommands.
enum class TripCommand { None, Start, Pause };
inline constexpr char kTripStartName[] = "rideStart";
inline constexpr char kTripPauseName[] = "ridePause";

// A client's command, checked: the command, its argument and the client's id for the answer.
struct Command {
  RideCommand command = RideCommand::StepForward;
  int key = -1;       // Key: 0..9, Journey::kKeyRoute, Journey::kKeySection
  bool on = false;    // DisplayClear, LateNight
  int index = 0;      // Backlight 0..2
  qint64 id = 0;      // echoed in the answer; 0 when the client gave none
  TripCommand trip = TripCommand::None;  // set: this is the timetable's command, not `command`
};
struct Parsed {
  std::optional<Command> command;
  QString why;  // the reason a message was refused
  qint64 id = 0;
};
// Parses one text frame strictly: an object with "v" 1, "cmd" one of the names, only the
// fields that command takes, each of its type and range. Anything else is refused with why.
Parsed ParseCommand(const QByteArray& frame);

// The whole state, sent on connect ("state"), and the fields that differ from `before`
// ("change"); an empty change means nothing to send.
QByteArray StateMessage(const BoardState& state, qint64 seq);
QByteArray ChangeMessage(const BoardState& before, const BoardState& now, qint64 seq);
// The answer to a command.
QByteArray AnswerMessage(qint64 id, const RideAnswer& answer);
// What the client may do on this connection.
QByteArray HelloMessage(bool mayControl, const QJsonObject& board);

// A random token for an address or a cookie: 128 bits from the system's generator.
QString NewToken();

// The state as the ride holds it (web/RideLink.cpp); the cells come from the panel (what it shows after its own
// shift, zero and fill rules), as `cells`.
BoardState StateOf(const Ride& ride, const QStringList& cells, const QString& strip, bool lampTest);

}  // namespace web
