// WebProtocol: strict on what comes in (a client may be anything on the network), plain on
// what goes out.
#include "web/WebProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QSet>
#include <cmath>

namespace web {

namespace {

struct Name {
  RideCommand command;
  const char* name;
};
// The company of the ticket is the console's own choice: no remote command sets it.
const Name kNames[] = {
    {RideCommand::Key, "key"},
    {RideCommand::TakeBack, "takeBack"},
    {RideCommand::ClearEntry, "clearEntry"},
    {RideCommand::SetRoute, "setRoute"},
    {RideCommand::StepForward, "stepForward"},
    {RideCommand::StepBack, "stepBack"},
    {RideCommand::DisplayClear, "displayClear"},
    {RideCommand::LateNight, "lateNight"},
    {RideCommand::Backlight, "backlight"},
    {RideCommand::TapeNext, "tapeNext"},
    {RideCommand::TapeBack, "tapeBack"},
    {RideCommand::TapeStop, "tapeStop"},
};

// The one argument a command takes, if any.
QString argumentOf(RideCommand c) {
  switch (c) {
    case RideCommand::Key: return QStringLiteral("key");
    case RideCommand::DisplayClear:
    case RideCommand::LateNight: return QStringLiteral("on");
    case RideCommand::Backlight: return QStringLiteral("index");
    default: return QString();
  }
}

// A JSON number that is a whole number a double holds exactly.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740991.0) return std::nullopt;
  return qint64(d);
}

QJsonObject stateObject(const BoardState& s) {
  QJsonObject o;
  o.insert(QStringLiteral("cells"), QJsonArray::fromStringList(s.cells));
  o.insert(QStringLiteral("strip"), s.strip);
  o.insert(QStringLiteral("lampTest"), s.lampTest);
  o.insert(QStringLiteral("cleared"), s.cleared);
  o.insert(QStringLiteral("lateNight"), s.lateNight);
  o.insert(QStringLiteral("backlight"), s.backlight);
  o.insert(QStringLiteral("entry"),
           QJsonObject{{QStringLiteral("route"), s.entryRoute}, {QStringLiteral("section"), s.entrySection}});
  o.insert(QStringLiteral("position"), s.position);
  o.insert(QStringLiteral("count"), s.count);
  o.insert(QStringLiteral("routeNo"), s.routeNo);
  o.insert(QStringLiteral("tapePosition"), s.tapePosition);
  o.insert(QStringLiteral("can"), s.can);
  o.insert(QStringLiteral("timetable"), QJsonObject{{QStringLiteral("state"), s.timetableState},
                                                    {QStringLiteral("status"), s.timetableStatus}});
  if (!s.look.isEmpty()) o.insert(QStringLiteral("look"), s.look);
  if (!s.labels.isEmpty()) o.insert(QStringLiteral("labels"), QJsonArray::fromStringList(s.labels));
  if (!s.dots.isEmpty()) o.insert(QStringLiteral("dots"), s.dots);
  o.insert(QStringLiteral("roll"), s.roll.isUndefined() ? QJsonValue(QJsonValue::Null) : s.roll);
  if (!s.face.isEmpty()) o.insert(QStringLiteral("face"), s.face);
  return o;
}

QByteArray frame(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

}  // namespace

QString NewToken() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString CommandName(RideCommand command) {
  for (const Name& n : kNames)
    if (n.command == command) return QString::fromLatin1(n.name);
  return QString();
}

std::optional<RideCommand> CommandOf(const QString& name) {
  for (const Name& n : kNames)
    if (name == QLatin1String(n.name)) return n.command;
  return std::nullopt;
}

const QList<RideCommand>& Commands() {
  static const QList<RideCommand> all = [] {
    QList<RideCommand> l;
    for (const Name& n : kNames) l << n.command;
    return l;
  }();
  return all;
}

Parsed ParseCommand(const QByteArray& frameBytes) {
  Parsed p;
  if (frameBytes.size() > kMaxCommandBytes) {
    p.why = QStringLiteral("message too long");
    return p;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(frameBytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    p.why = QStringLiteral("not a JSON object");
    return p;
  }
  const QJsonObject o = doc.object();
  if (o.contains(QStringLiteral("id"))) {
    const std::optional<qint64> id = wholeNumber(o.value(QStringLiteral("id")));
    if (!id) {
      p.why = QStringLiteral("id is not a whole number");
      return p;
    }
    p.id = *id;
  }
  const std::optional<qint64> v = wholeNumber(o.value(QStringLiteral("v")));
  if (!v || *v != kProtocolVersion) {
    p.why = QStringLiteral("protocol version %1 expected").arg(kProtocolVersion);
    return p;
  }
  const QJsonValue cmd = o.value(QStringLiteral("cmd"));
  const TripCommand trip = !cmd.isString()                            ? TripCommand::None
                           : cmd.toString() == QLatin1String(kTripStartName) ? TripCommand::Start
                           : cmd.toString() == QLatin1String(kTripPauseName) ? TripCommand::Pause
                                                                             : TripCommand::None;
  if (trip != TripCommand::None) {
    for (const QString& key : o.keys())
      if (key != QLatin1String("v") && key != QLatin1String("id") && key != QLatin1String("cmd")) {
        p.why = QStringLiteral("unexpected field \"%1\"").arg(key.left(32));
        return p;
      }
    Command c;
    c.trip = trip;
    c.id = p.id;
    p.command = c;
    return p;
  }
  const std::optional<RideCommand> command = cmd.isString() ? CommandOf(cmd.toString()) : std::nullopt;
  if (!command) {
    p.why = QStringLiteral("unknown command");
    return p;
  }
  const QString argument = argumentOf(*command);
  for (const QString& key : o.keys()) {
    if (key == QLatin1String("v") || key == QLatin1String("id") || key == QLatin1String("cmd") ||
        (!argument.isEmpty() && key == argument))
      continue;
    p.why = QStringLiteral("unexpected field \"%1\"").arg(key.left(32));
    return p;
  }
  Command c;
  c.command = *command;
  c.id = p.id;
  if (!argument.isEmpty() && !o.contains(argument)) {
    p.why = QStringLiteral("missing field \"%1\"").arg(argument);
    return p;
  }
  const QJsonValue arg = o.value(argument);
  switch (*command) {
    case RideCommand::Key: {
      const QString k = arg.toString();
      if (k.size() == 1 && k[0] >= QLatin1Char('0') && k[0] <= QLatin1Char('9')) c.key = k[0].unicode() - '0';
      else if (k == QLatin1String("route")) c.key = Journey::kKeyRoute;
      else if (k == QLatin1String("section")) c.key = Journey::kKeySection;
      else {
        p.why = QStringLiteral("key is one of 0-9, route, section");
        return p;
      }
      break;
    }
    case RideCommand::DisplayClear:
    case RideCommand::LateNight:
      if (!arg.isBool()) {
        p.why = QStringLiteral("on is true or false");
        return p;
      }
      c.on = arg.toBool();
      break;
    case RideCommand::Backlight: {
      const std::optional<qint64> i = wholeNumber(arg);
      if (!i || *i < 0 || *i > 2) {
        p.why = QStringLiteral("index is 0, 1 or 2");
        return p;
      }
      c.index = int(*i);
      break;
    }
    default: break;
  }
  p.command = c;
  return p;
}

QByteArray StateMessage(const BoardState& state, qint64 seq) {
  QJsonObject o = stateObject(state);
  o.insert(QStringLiteral("v"), kProtocolVersion);
  o.insert(QStringLiteral("type"), QStringLiteral("state"));
  o.insert(QStringLiteral("seq"), double(seq));
  return frame(o);
}

QByteArray ChangeMessage(const BoardState& before, const BoardState& now, qint64 seq) {
  const QJsonObject a = stateObject(before), b = stateObject(now);
  QJsonObject o;
  for (auto it = b.begin(); it != b.end(); ++it)
    if (a.value(it.key()) != it.value()) o.insert(it.key(), it.value());
  if (o.isEmpty()) return QByteArray();
  o.insert(QStringLiteral("v"), kProtocolVersion);
  o.insert(QStringLiteral("type"), QStringLiteral("change"));
  o.insert(QStringLiteral("seq"), double(seq));
  return frame(o);
}

QByteArray AnswerMessage(qint64 id, const RideAnswer& answer) {
  QJsonObject o{{QStringLiteral("v"), kProtocolVersion},
                {QStringLiteral("type"), QStringLiteral("answer")},
                {QStringLiteral("id"), double(id)},
                {QStringLiteral("ok"), answer.taken}};
  if (!answer.taken) o.insert(QStringLiteral("why"), answer.why);
  return frame(o);
}

QByteArray HelloMessage(bool mayControl, const QJsonObject& board) {
  return frame({{QStringLiteral("v"), kProtocolVersion},
                {QStringLiteral("type"), QStringLiteral("hello")},
                {QStringLiteral("control"), mayControl},
                {QStringLiteral("board"), board}});
}


}  // namespace web
