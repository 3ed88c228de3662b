// WebModule: the module's one entry point (see web/WebService.h): the board's server over what
// the board lends it.
#include "web/BoardServer.h"
#include "web/WebService.h"

#include <QHostAddress>

namespace {

class ModuleService final : public web::Service {
public:
  explicit ModuleService(const web::ServiceHost& host) : server_(host.run, host.state) {
    server_.setBoardDescription(host.board);
    server_.setFaceSource(host.face);
  }
  bool start(const web::ServiceOptions& o, QString* why) override {
    const QHostAddress address(o.address);
    if (address.isNull()) {
      if (why) *why = QStringLiteral("「%1」はアドレスとして読めません").arg(o.address);
      return false;
    }
    web::ServerOptions options;
    options.address = address;
    options.port = o.port;
    options.publicView = o.publicView;
    options.pairCode = o.pairCode;
    options.viewToken = o.viewToken;
    return server_.start(options, why);
  }
  bool listening() const override { return server_.listening(); }
  quint16 port() const override { return server_.port(); }
  QString address() const override { return server_.address().toString(); }
  bool onNetwork() const override { return server_.onNetwork(); }
  QString pairCode() const override { return server_.pairCode(); }
  QString viewToken() const override { return server_.viewToken(); }
  void renewPairCode(const QString& code) override { server_.renewPairCode(code); }
  QString viewUrl(const QString& host) const override { return server_.viewUrl(host); }
  QString pairingUrl(const QString& host) const override { return server_.pairingUrl(host); }
  QString networkHost() const override { return web::NetworkHost(); }
  void refresh() override { server_.refresh(); }
  int clients() const override { return server_.clients(); }

private:
  web::BoardServer server_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) web::Service* k31_web_service(int interfaceVersion,
                                                                               const web::ServiceHost* host) {
  if (interfaceVersion != web::kServiceInterface || !host) return nullptr;
  return new ModuleService(*host);
}
