// WebService: the board's side of the web server, which lives in a module of its own
// (libk31web.so) so that a board that never serves loads no network library: Qt Network, its
// HTTP server and WebSockets come with the module, opened the first time the server is turned
// on (--serve, or the options' page).
//
// The module offers one function, kServiceEntry, of type ServiceEntry: given the interface
// version the board was built with and what the board lends the server (ServiceHost), it
// returns a new server (nullptr when the versions differ). Everything else crosses as the
// abstract Service below, so the module needs no symbol of the program.
#pragma once

#include "web/WebProtocol.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

namespace web {

struct ServiceOptions {
  QString address = QStringLiteral("127.0.0.1");  // the network ("0.0.0.0") only when chosen
  quint16 port = 0;                                // 0: any free port
  bool publicView = false;  // on the network, anyone may view (no view token needed)
  QString pairCode;         // empty: a new random one
  QString viewToken;        // empty: a new random one
};

class Service {
public:
  virtual ~Service() = default;
  // Starts listening; false with the reason in `why` (the port taken, say).
  virtual bool start(const ServiceOptions& options, QString* why) = 0;
  virtual bool listening() const = 0;
  virtual quint16 port() const = 0;
  virtual QString address() const = 0;
  virtual bool onNetwork() const = 0;
  virtual QString pairCode() const = 0;
  virtual QString viewToken() const = 0;
  // A new pairing code (`code`, or a random one): every paired device loses control at once.
  virtual void renewPairCode(const QString& code) = 0;
  // The addresses a browser opens, on `host`: the view and the phone's pairing one.
  virtual QString viewUrl(const QString& host) const = 0;
  virtual QString pairingUrl(const QString& host) const = 0;
  // The address another machine opens this one by (its first IPv4 address on a network).
  virtual QString networkHost() const = 0;
  // The state changed: the clients hear what differs, gathered into one message.
  virtual void refresh() = 0;
  virtual int clients() const = 0;
};

// What the board lends its server: the state as the clients keep it, the board's static
// description (sent once), and what carries out a client's checked command on the board.
struct ServiceHost {
  std::function<BoardState()> state;
  QJsonObject board;
  std::function<RideAnswer(const Command&)> run;
  // The face the panel shows now, drawn at a zoom (/face.png?zoom=Z).
  std::function<QImage(double zoom)> face;
};

inline constexpr int kServiceInterface = 2;
inline constexpr char kServiceEntry[] = "k31_web_service";
using ServiceEntry = Service* (*)(int interfaceVersion, const ServiceHost* host);
inline constexpr char kModuleName[] = "libk31web.so";

// Opens the module (opened once, kept for the run) and makes a server over `host`; nullptr
// with the reason in `why` when the module is not there or is not this board's.
std::unique_ptr<Service> OpenService(const ServiceHost& host, QString* why);
// Where the module is looked for, in order: beside the program (the build tree), then in the
// library folder of an installed program.
QStringList ModuleCandidates();

}  // namespace web
