// BoardServer: the HTTP routes, the WebSocket clients and their rights.
#include "web/BoardServer.h"

#include "controls/Zoom.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QNetworkInterface>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cmath>

namespace web {

namespace {

const QByteArray kPairCookie = "k31pair";

// Both pages and their scripts come from the program itself; nothing from elsewhere.
const QByteArray kSecurityPolicy =
    "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src 'self'; "
    "script-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

bool sameText(const QByteArray& a, const QByteArray& b) {
  // Compared in full whatever the first difference, so the time says nothing of the code.
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (qsizetype i = 0; i < a.size(); ++i) d |= uchar(a[i]) ^ uchar(b[i]);
  return d == 0;
}

QByteArray cookieValue(const QByteArray& header, const QByteArray& name) {
  for (QByteArray part : header.split(';')) {
    part = part.trimmed();
    if (part.startsWith(name + '=')) return part.mid(name.size() + 1);
  }
  return QByteArray();
}

}  // namespace

// What a route answers: the status, the headers and the body.
struct Reply {
  QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
};

namespace {

Reply page(const QString& resource, const QByteArray& mime) {
  QFile f(resource);
  if (!f.open(QIODevice::ReadOnly)) return {QHttpServerResponder::StatusCode::NotFound, {}, {}};
  return {QHttpServerResponder::StatusCode::Ok,
          {{"Content-Type", mime},
           {"Content-Security-Policy", kSecurityPolicy},
           {"X-Content-Type-Options", "nosniff"},
           {"Cache-Control", "no-store"},
           {"Referrer-Policy", "no-referrer"}},
          f.readAll()};
}

Reply refused() {
  return {QHttpServerResponder::StatusCode::Forbidden,
          {{"Content-Type", "text/plain; charset=utf-8"}},
          QStringLiteral("この表示を見るには、集中操作盤が示すアドレスを開いてください。\n").toUtf8()};
}

Reply redirect(const QByteArray& to, QHttpServerResponder::StatusCode status) {
  return {status, {{"Location", to}, {"Content-Length", "0"}}, {}};
}

}  // namespace

// The HTTP side: a few fixed routes; a WebSocket upgrade is left to the socket side.
class HttpEndpoint : public QAbstractHttpServer {
public:
  std::function<Reply(const QHttpServerRequest&)> route;

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    // An upgrade is taken by saying it was handled and writing nothing: Qt then hands the
    // untouched socket to its WebSocket side (and refuses an upgrade nobody handled).
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return true;
    Reply reply = route(request);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(reply.status);
    bool length = false;
    for (const auto& [name, value] : reply.headers) {
      responder.writeHeader(name, value);
      length = length || name == "Content-Length";
    }
    if (!length) responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
    return true;
  }
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
  }
};

QString NetworkHost() {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    if (!(i.flags() & QNetworkInterface::IsUp) || (i.flags() & QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& e : i.addressEntries())
      if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback()) return e.ip().toString();
  }
  return QStringLiteral("127.0.0.1");
}

struct BoardServer::Client {
  std::unique_ptr<QWebSocket> socket;
  bool control = false;
  double tokens = 0;
  QElapsedTimer refill;
  int refusedInRow = 0;
};

BoardServer::BoardServer(Runner run, StateSource state, QObject* parent)
    : QObject(parent), run_(std::move(run)), state_(std::move(state)) {}

BoardServer::~BoardServer() { stop(); }

bool BoardServer::start(const ServerOptions& options, QString* why) {
  stop();
  options_ = options;
  if (options_.pairCode.isEmpty()) options_.pairCode = NewToken();
  if (options_.viewToken.isEmpty()) options_.viewToken = NewToken();
  http_ = std::make_unique<HttpEndpoint>();
  http_->route = [this](const QHttpServerRequest& request) -> Reply {
    const QString path = request.url().path();
    if (request.method() != QHttpServerRequest::Method::Get) return {QHttpServerResponder::StatusCode::MethodNotAllowed, {}, {}};
    if (path == QLatin1String("/")) {
      if (!mayView(request)) return refused();
      const QByteArray query = request.url().query(QUrl::FullyEncoded).toUtf8();
      return redirect("/board" + (query.isEmpty() ? QByteArray() : "?" + query), QHttpServerResponder::StatusCode::Found);
    }
    if (path == QLatin1String("/board"))
      return mayView(request) ? page(QStringLiteral(":/web/board.html"), "text/html; charset=utf-8") : refused();
    if (path == QLatin1String("/face.png")) {
      if (!mayView(request)) return refused();
      bool ok = false;
      const QString z = request.query().queryItemValue(QStringLiteral("zoom"));
      double zoom = z.isEmpty() ? 1.0 : z.toDouble(&ok);
      if (!z.isEmpty() && (!ok || !std::isfinite(zoom))) zoom = 1.0;
      // Drawn and packed once a face and zoom, however many pages (or requests) ask for it.
      const QString key = state_().face + QLatin1Char('@') + QString::number(ClampScale(zoom));
      auto cached = std::find_if(faces_.begin(), faces_.end(), [&](const auto& f) { return f.first == key; });
      if (cached == faces_.end()) {
        const QImage face = face_ ? face_(zoom) : QImage();
        if (face.isNull()) return {QHttpServerResponder::StatusCode::NotFound, {}, {}};
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG", 50);  // quick to make, still small enough for a phone on Wi-Fi
        if (faces_.size() >= 4) faces_.erase(faces_.begin());
        faces_.emplace_back(key, png);
        cached = faces_.end() - 1;
      }
      const QByteArray png = cached->second;
      return {QHttpServerResponder::StatusCode::Ok,
              {{"Content-Type", "image/png"}, {"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}},
              png};
    }
    if (path == QLatin1String("/board.js")) return page(QStringLiteral(":/web/board.js"), "text/javascript; charset=utf-8");
    if (path == QLatin1String("/board.css")) return page(QStringLiteral(":/web/board.css"), "text/css; charset=utf-8");
    if (path == QLatin1String("/console.js")) return page(QStringLiteral(":/web/console.js"), "text/javascript; charset=utf-8");
    if (path == QLatin1String("/console")) {
      // The pairing address carries the code once; the phone keeps it in a cookie.
      const QString code = request.query().queryItemValue(QStringLiteral("pair"));
      if (!code.isEmpty()) {
        if (!sameText(code.toUtf8(), options_.pairCode.toUtf8())) return refused();
        Reply r = redirect("/console", QHttpServerResponder::StatusCode::SeeOther);
        r.headers.push_back({"Set-Cookie", kPairCookie + '=' + options_.pairCode.toUtf8() +
                                               "; Path=/; HttpOnly; SameSite=Strict; Max-Age=31536000"});
        return r;
      }
      if (!mayControlWith(request.value("Cookie"))) return refused();
      return page(QStringLiteral(":/web/console.html"), "text/html; charset=utf-8");
    }
    return {QHttpServerResponder::StatusCode::NotFound, {}, {}};
  };
  connect(http_.get(), &QAbstractHttpServer::newWebSocketConnection, this, &BoardServer::onNewSocket);
  port_ = http_->listen(options_.address, options_.port);
  if (port_ == 0) {
    if (why) *why = QStringLiteral("%1:%2 で待ち受けできません").arg(options_.address.toString()).arg(options_.port);
    http_.reset();
    return false;
  }
  last_ = state_();
  return true;
}

void BoardServer::stop() {
  // A socket closing on its way out says so: nobody here is to hear it any more.
  for (const std::unique_ptr<Client>& c : clients_) QObject::disconnect(c->socket.get(), nullptr, this, nullptr);
  clients_.clear();
  http_.reset();
  port_ = 0;
}

bool BoardServer::listening() const { return http_ && port_ != 0; }

void BoardServer::renewPairCode(const QString& code) {
  options_.pairCode = code.isEmpty() ? NewToken() : code;
  for (const std::unique_ptr<Client>& c : clients_) c->control = false;
  emit pairCodeChanged(options_.pairCode);
  // The paired phones hear at once that they may no longer drive the board.
  for (const std::unique_ptr<Client>& c : clients_)
    c->socket->sendTextMessage(QString::fromUtf8(HelloMessage(false, board_)));
}

QString BoardServer::pairingUrl(const QString& host) const {
  return QStringLiteral("http://%1:%2/console?pair=%3").arg(host).arg(port_).arg(options_.pairCode);
}

QString BoardServer::viewUrl(const QString& host) const {
  QString url = QStringLiteral("http://%1:%2/board").arg(host).arg(port_);
  if (onNetwork() && !options_.publicView) url += QStringLiteral("?view=") + options_.viewToken;
  return url;
}

bool BoardServer::mayView(const QHttpServerRequest& request) const {
  if (!onNetwork() || options_.publicView) return true;
  const QString token = request.query().queryItemValue(QStringLiteral("view"));
  return sameText(token.toUtf8(), options_.viewToken.toUtf8()) || mayControlWith(request.value("Cookie"));
}

bool BoardServer::mayControlWith(const QByteArray& cookieHeader) const {
  const QByteArray code = cookieValue(cookieHeader, kPairCookie);
  return !code.isEmpty() && sameText(code, options_.pairCode.toUtf8());
}

bool BoardServer::originOk(const QWebSocket& socket) const {
  // A browser always names the page a socket comes from: only the board's own pages may open
  // one. A program that is no browser sends no Origin, and gets no more than its code allows.
  const QString origin = socket.origin();
  if (origin.isEmpty()) return true;
  const QByteArray host = socket.request().rawHeader("Host");
  return !host.isEmpty() && origin == QStringLiteral("http://") + QString::fromLatin1(host);
}

void BoardServer::onNewSocket() {
  while (http_ && http_->hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = http_->nextPendingWebSocketConnection();
    if (!socket) continue;
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxCommandBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxCommandBytes));
    const QUrl url = socket->requestUrl();
    const QUrlQuery query(url);
    bool view = !onNetwork() || options_.publicView ||
                sameText(query.queryItemValue(QStringLiteral("view")).toUtf8(), options_.viewToken.toUtf8());
    const bool control = mayControlWith(socket->request().rawHeader("Cookie"));
    if (control) view = true;
    if (url.path() != QLatin1String("/ws") || !originOk(*socket) || !view) {
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("refused"));
      socket.release()->deleteLater();
      continue;
    }
    auto client = std::make_unique<Client>();
    client->socket = std::move(socket);
    client->control = control;
    client->tokens = limits_.burst;
    client->refill.start();
    Client* c = client.get();
    connect(c->socket.get(), &QWebSocket::textMessageReceived, this,
            [this, c](const QString& text) { onMessage(c, text); });
    connect(c->socket.get(), &QWebSocket::binaryMessageReceived, this,
            [this, c](const QByteArray&) { onMessage(c, QString()); });
    QWebSocket* raw = c->socket.get();
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { drop(raw); });
    // The others first hear what changed since their last message, so that every client's
    // state is the same state at the same sequence number.
    sendChanges();
    c->socket->sendTextMessage(QString::fromUtf8(HelloMessage(c->control, board_)));
    c->socket->sendTextMessage(QString::fromUtf8(StateMessage(last_, seq_)));
    clients_.push_back(std::move(client));
    emit clientsChanged(clients());
  }
}

void BoardServer::drop(QWebSocket* socket) {
  for (auto it = clients_.begin(); it != clients_.end(); ++it)
    if ((*it)->socket.get() == socket) {
      (*it)->socket.release()->deleteLater();
      clients_.erase(it);
      emit clientsChanged(clients());
      return;
    }
}

void BoardServer::onMessage(Client* c, const QString& text) {
  // Slowed first: a client past its rate gets a refusal instead of an action; one that keeps
  // on is dropped.
  const double elapsed = double(c->refill.restart()) / 1000.0;
  c->tokens = std::min(limits_.burst, c->tokens + elapsed * limits_.perSecond);
  if (c->tokens < 1) {
    if (++c->refusedInRow > limits_.dropAfter) {
      c->socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too fast"));
      return;
    }
    c->socket->sendTextMessage(QString::fromUtf8(AnswerMessage(0, RideAnswer::no(QStringLiteral("too fast")))));
    return;
  }
  c->tokens -= 1;
  c->refusedInRow = 0;

  const Parsed p = ParseCommand(text.toUtf8());
  if (!p.command) {
    c->socket->sendTextMessage(QString::fromUtf8(AnswerMessage(p.id, RideAnswer::no(p.why))));
    return;
  }
  if (!c->control) {
    c->socket->sendTextMessage(QString::fromUtf8(AnswerMessage(p.id, RideAnswer::no(QStringLiteral("not paired")))));
    return;
  }
  const Command& cmd = *p.command;
  const RideAnswer a = run_(cmd);
  c->socket->sendTextMessage(QString::fromUtf8(AnswerMessage(cmd.id, a)));
}

void BoardServer::scheduleChange() {
  if (changePending_ || clients_.empty()) return;
  changePending_ = true;
  QTimer::singleShot(0, this, &BoardServer::sendChanges);
}

void BoardServer::sendChanges() {
  changePending_ = false;
  const BoardState now = state_();
  const QByteArray change = ChangeMessage(last_, now, seq_ + 1);
  if (change.isEmpty()) return;
  ++seq_;
  last_ = now;
  for (const std::unique_ptr<Client>& c : clients_) c->socket->sendTextMessage(QString::fromUtf8(change));
}

}  // namespace web
