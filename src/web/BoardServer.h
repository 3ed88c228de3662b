// BoardServer: the board seen and driven from a browser. It serves the view page (/board), the
// remote console (/console) and one WebSocket (/ws) in the board's own event loop: the state on
// connect, then every change the board announces (refresh); a client's checked command goes to
// the board's runner, which holds it to the ride's rules. It lives in the web module.
//
// Viewing and controlling are separate rights. Control needs the pairing code: a random token
// the console shows, kept by a paired phone in a cookie; renewing it revokes every paired
// device. On the network, viewing needs the view token unless the user made the view public.
// A browser's WebSocket must come from the board's own pages (its Origin); every message is
// bounded, parsed strictly and answered; a client that sends too fast is slowed, then dropped.
// The server writes no file and its pages load nothing from elsewhere.
#pragma once

#include "web/WebProtocol.h"

#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QHttpServerRequest;
class QWebSocket;

namespace web {

class HttpEndpoint;

struct ServerOptions {
  QHostAddress address = QHostAddress::LocalHost;  // the network only when chosen
  quint16 port = 0;                                // 0: any free port
  bool publicView = false;  // on the network, anyone may view (no view token needed)
  QString pairCode;         // empty: a new random one
  QString viewToken;        // empty: a new random one
};

// The address another machine opens this one by: its first IPv4 address on the network that is
// up, or the loopback address where it has none.
QString NetworkHost();

class BoardServer : public QObject {
  Q_OBJECT
public:
  using StateSource = std::function<BoardState()>;
  using Runner = std::function<RideAnswer(const Command&)>;

  BoardServer(Runner run, StateSource state, QObject* parent = nullptr);
  ~BoardServer() override;

  // Starts listening; false with the reason in `why` (the port taken, say).
  bool start(const ServerOptions& options, QString* why = nullptr);
  void stop();
  bool listening() const;
  quint16 port() const { return port_; }
  QHostAddress address() const { return options_.address; }
  bool onNetwork() const { return !options_.address.isLoopback(); }

  const QString& pairCode() const { return options_.pairCode; }
  const QString& viewToken() const { return options_.viewToken; }
  // A new pairing code (`code`, or a random one): every device paired with the old one loses
  // control at once.
  void renewPairCode(const QString& code = QString());
  // The address a phone opens to pair (the console shows it, with a QR code).
  QString pairingUrl(const QString& host) const;
  QString viewUrl(const QString& host) const;

  int clients() const { return int(clients_.size()); }
  // Something the views show changed that the ride does not announce (the look's colours).
  void boardChanged() { scheduleChange(); }

  // How fast a client may send: `perSecond` on average, `burst` at once; a client refused more
  // than `dropAfter` times in a row is disconnected.
  struct Limits {
    double perSecond = 20;
    double burst = 40;
    int dropAfter = 100;
  };
  void setLimits(const Limits& limits) { limits_ = limits; }

  // Something the state holds changed: the clients hear it, gathered into one message a turn
  // of the event loop.
  void refresh() { scheduleChange(); }

  // The board's static description (cell count and layout, segment shapes), sent once in hello.
  void setBoardDescription(const QJsonObject& board) { board_ = board; }
  // The face the panel shows now, drawn at a zoom (/face.png?zoom=Z): a view loads it anew
  // whenever the state's `face` changes.
  using FaceSource = std::function<QImage(double zoom)>;
  void setFaceSource(FaceSource face) { face_ = std::move(face); }

signals:
  void pairCodeChanged(const QString& code);
  void clientsChanged(int count);

private:
  struct Client;
  void onNewSocket();
  void onMessage(Client* client, const QString& text);
  void scheduleChange();
  void sendChanges();
  void drop(QWebSocket* socket);
  bool mayView(const QHttpServerRequest& request) const;
  bool mayControlWith(const QByteArray& cookieHeader) const;
  bool originOk(const QWebSocket& socket) const;

  Runner run_;
  StateSource state_;
  ServerOptions options_;
  Limits limits_;
  QJsonObject board_;
  FaceSource face_;
  std::vector<std::pair<QString, QByteArray>> faces_;  // the PNGs made lately, by face and zoom
  std::unique_ptr<HttpEndpoint> http_;
  quint16 port_ = 0;
  std::vector<std::unique_ptr<Client>> clients_;
  BoardState last_;
  qint64 seq_ = 0;
  bool changePending_ = false;
};

}  // namespace web
