// The board's server as a browser and a stranger meet it: the messages a client may send, the
// view and the control rights, the Origin, the pairing code and its renewal, floods.
#include "web/BoardServer.h"
#include "web/RideLink.h"
#include "web/WebProtocol.h"

#include "app/RideStart.h"
#include "ride/TimetableRide.h"
#include "settings/SettingsRecord.h"
#include "support/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <functional>

namespace {

void spinUntil(const std::function<bool()>& done, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(WebProtocol, CommandsAreParsedStrictly) {
  struct Case {
    const char* frame;
    bool ok;
    RideCommand command;
  } cases[] = {
      {R"({"v":1,"id":3,"cmd":"stepForward"})", true, RideCommand::StepForward},
      {R"({"v":1,"cmd":"key","key":"7"})", true, RideCommand::Key},
      {R"({"v":1,"cmd":"key","key":"route"})", true, RideCommand::Key},
      {R"({"v":1,"cmd":"displayClear","on":true})", true, RideCommand::DisplayClear},
      {R"({"v":1,"cmd":"backlight","index":2})", true, RideCommand::Backlight},
      {R"({"v":1,"id":4,"cmd":"rideStart"})", true, {}},
      {R"({"v":1,"cmd":"ridePause"})", true, {}},
      {R"({"v":1,"cmd":"rideStart","trip":2})", false, {}},
      {R"({"v":2,"cmd":"stepForward"})", false, {}},
      {R"({"cmd":"stepForward"})", false, {}},
      {R"({"v":1,"cmd":"fly"})", false, {}},
      {R"({"v":1,"cmd":"company","index":1})", false, {}},  // the console's own choice
      {R"({"v":1,"cmd":"stepForward","extra":1})", false, {}},
      {R"({"v":1,"cmd":"key","key":"77"})", false, {}},
      {R"({"v":1,"cmd":"key"})", false, {}},
      {R"({"v":1,"cmd":"lateNight","on":"yes"})", false, {}},
      {R"({"v":1,"cmd":"backlight","index":3})", false, {}},
      {R"({"v":1,"cmd":"backlight","index":1.5})", false, {}},
      {R"({"v":1,"id":"x","cmd":"stepBack"})", false, {}},
      {R"([1,2,3])", false, {}},
      {"not json", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const web::Parsed p = web::ParseCommand(QByteArray(c.frame));
    EXPECT_EQ(p.command.has_value(), c.ok) << p.why.toStdString();
    if (!c.ok) EXPECT_FALSE(p.why.isEmpty());
    else if (p.command->trip == web::TripCommand::None) EXPECT_EQ(p.command->command, c.command);
  }
  const QByteArray longOne = R"({"v":1,"cmd":"stepForward","pad":")" + QByteArray(600, 'x') + "\"}";
  EXPECT_EQ(web::ParseCommand(longOne).why, QStringLiteral("message too long"));
}

// A board with route 12 set, a server on it, and clients.
class BoardServerTest : public ::testing::Test {
protected:
  SettingsRecord settings = [] {
    SettingsRecord s = SettingsRecord::DesignDefaults();
    s.dataDir.FareDataDir = QStringLiteral(K31_SOURCE_DIR "/data/sample");
    return s;
  }();
  SimulatedClock clock;
  Ride ride{settings, clock};
  TimetableRide driver{ride, clock};
  web::BoardServer server{[this](const web::Command& c) {
                            return c.trip != web::TripCommand::None ? RideStart::Remote(driver, ride, c.trip)
                                                                    : web::Run(ride, c);
                          },
                          [this] {
                            QStringList cells;
                            for (int i = 0; i < 50; ++i) cells << QString();
                            web::BoardState s = web::StateOf(ride, cells, ride.strip(), ride.settingRoute());
                            RideStart::DescribeRemote(driver, ride, s);
                            return s;
                          }};

  void SetUp() override {
    web::FollowRide(ride, &server, [this] { server.refresh(); });
    QObject::connect(&driver, &TimetableRide::changed, &server, &web::BoardServer::refresh);
    ASSERT_TRUE(ride.setRoute(QStringLiteral("12"), QStringLiteral("1")));
    clock.advance(Ride::kLampTestMs);
    ASSERT_EQ(ride.strip(), QStringLiteral("駅前"));
  }
  void startOn(const QHostAddress& address) {
    web::ServerOptions o;
    o.address = address;
    QString why;
    ASSERT_TRUE(server.start(o, &why)) << why.toStdString();
  }
  QString base() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }

  // A client that keeps every message it is sent.
  struct Client {
    QWebSocket socket;
    QList<QJsonObject> got;
    bool closed = false;
    Client(const QString& origin) : socket(origin) {
      QObject::connect(&socket, &QWebSocket::textMessageReceived,
                       [this](const QString& t) { got << QJsonDocument::fromJson(t.toUtf8()).object(); });
      QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    }
    QJsonObject last(const char* type) const {
      for (qsizetype i = got.size() - 1; i >= 0; --i)
        if (got[i].value(QStringLiteral("type")).toString() == QLatin1String(type)) return got[i];
      return {};
    }
    // The state, with every change over it, as the page keeps it.
    QJsonObject state() const {
      QJsonObject s = last("state");
      for (const QJsonObject& m : got)
        if (m.value(QStringLiteral("type")) == QLatin1String("change"))
          for (auto it = m.begin(); it != m.end(); ++it) s.insert(it.key(), it.value());
      return s;
    }
    bool offers(const char* command) const {
      return state().value(QStringLiteral("can")).toObject().value(QLatin1String(command)).toBool();
    }
  };
  std::unique_ptr<Client> open(const QString& path, const QByteArray& cookie = {}, const QString& origin = {}) {
    auto c = std::make_unique<Client>(origin.isEmpty() ? QStringLiteral("http://") + base() : origin);
    QNetworkRequest request(QUrl(QStringLiteral("ws://") + base() + path));
    if (!cookie.isEmpty()) request.setRawHeader("Cookie", cookie);
    c->socket.open(request);
    Client* raw = c.get();
    spinUntil([raw] { return raw->closed || raw->got.size() >= 2; });
    return c;
  }
  QByteArray pairCookie() const { return "k31pair=" + server.pairCode().toUtf8(); }
  void send(Client& c, const char* json) {
    const qsizetype before = c.got.size();
    c.socket.sendTextMessage(QString::fromUtf8(json));
    spinUntil([&] { return c.closed || c.got.size() > before; });
  }
};

TEST_F(BoardServerTest, AViewerGetsTheStateAndEveryChangeButCannotDrive) {
  startOn(QHostAddress::LocalHost);
  auto viewer = open(QStringLiteral("/ws"));
  ASSERT_FALSE(viewer->closed);
  EXPECT_FALSE(viewer->last("hello").value(QStringLiteral("control")).toBool());
  EXPECT_EQ(viewer->last("state").value(QStringLiteral("strip")).toString(), QStringLiteral("駅前"));

  send(*viewer, R"({"v":1,"id":5,"cmd":"stepForward"})");
  const QJsonObject answer = viewer->last("answer");
  EXPECT_EQ(answer.value(QStringLiteral("id")).toInt(), 5);
  EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
  EXPECT_EQ(ride.position(), 1) << "nothing moved";

  // The operator steps at the console: the viewer hears it.
  ASSERT_TRUE(ride.stepForward());
  spinUntil([&] { return !viewer->last("change").isEmpty(); });
  EXPECT_EQ(viewer->last("change").value(QStringLiteral("strip")).toString(), QStringLiteral("市役所前"));
  EXPECT_EQ(viewer->last("change").value(QStringLiteral("position")).toInt(), 2);
}

TEST_F(BoardServerTest, APairedPhoneDrivesTheBoardUnderItsRulesUntilTheCodeIsRenewed) {
  startOn(QHostAddress::LocalHost);
  auto phone = open(QStringLiteral("/ws"), pairCookie());
  ASSERT_FALSE(phone->closed);
  EXPECT_TRUE(phone->last("hello").value(QStringLiteral("control")).toBool());
  send(*phone, R"({"v":1,"id":1,"cmd":"stepForward"})");
  EXPECT_TRUE(phone->last("answer").value(QStringLiteral("ok")).toBool());
  EXPECT_EQ(ride.strip(), QStringLiteral("市役所前"));

  // The board's own rules hold for the phone too.
  ASSERT_TRUE(ride.setDisplayCleared(true));
  send(*phone, R"({"v":1,"id":2,"cmd":"stepForward"})");
  EXPECT_FALSE(phone->last("answer").value(QStringLiteral("ok")).toBool());
  EXPECT_EQ(phone->last("answer").value(QStringLiteral("why")).toString(), QStringLiteral("表示消去中です"));
  ASSERT_TRUE(ride.setDisplayCleared(false));

  // A renewed code revokes the phone at once, and its old cookie opens nothing.
  server.renewPairCode();
  send(*phone, R"({"v":1,"id":3,"cmd":"stepForward"})");
  EXPECT_FALSE(phone->last("answer").value(QStringLiteral("ok")).toBool());
  EXPECT_EQ(ride.position(), 2);
}

// The phone's step buttons are lit exactly where the step would move the board: at either end
// of the route the one that leads off it is dark, and it lights again once the board moves away.
TEST_F(BoardServerTest, ThePhonesStepButtonsAreLitExactlyWhereTheStepMoves) {
  startOn(QHostAddress::LocalHost);
  auto phone = open(QStringLiteral("/ws"), pairCookie());
  ASSERT_FALSE(phone->closed);
  const auto lit = [&](bool forward, bool back) {
    spinUntil([&] { return phone->offers("stepForward") == forward && phone->offers("stepBack") == back; }, 1000);
    EXPECT_EQ(phone->offers("stepForward"), forward);
    EXPECT_EQ(phone->offers("stepBack"), back);
  };
  lit(true, false);  // the first stop
  send(*phone, R"({"v":1,"id":1,"cmd":"stepBack"})");
  EXPECT_FALSE(phone->last("answer").value(QStringLiteral("ok")).toBool());
  ASSERT_TRUE(ride.stepForward());
  lit(true, true);
  while (ride.stepForward()) {}
  ASSERT_EQ(ride.strip(), QStringLiteral("北町車庫"));
  lit(false, true);  // the last stop
  send(*phone, R"({"v":1,"id":2,"cmd":"stepForward"})");
  EXPECT_FALSE(phone->last("answer").value(QStringLiteral("ok")).toBool());
  EXPECT_EQ(phone->last("answer").value(QStringLiteral("why")).toString(), QStringLiteral("これより先の停留所はありません"));
  send(*phone, R"({"v":1,"id":3,"cmd":"stepBack"})");
  EXPECT_TRUE(phone->last("answer").value(QStringLiteral("ok")).toBool());
  lit(true, true);
}

TEST_F(BoardServerTest, ThePhoneStartsAndPausesTheTimetableRideEachWhenItMay) {
  startOn(QHostAddress::LocalHost);
  auto viewer = open(QStringLiteral("/ws"));
  auto phone = open(QStringLiteral("/ws"), pairCookie());
  ASSERT_FALSE(phone->closed);
  auto can = [&](const char* name) {
    const QJsonObject s = phone->state();
    return std::make_pair(phone->offers(name),
                          s.value(QStringLiteral("timetable")).toObject().value(QStringLiteral("state")).toString());
  };
  auto settle = [&] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };
  EXPECT_EQ(can("rideStart"), std::make_pair(true, QStringLiteral("idle")));
  EXPECT_FALSE(can("ridePause").first);

  send(*viewer, R"({"v":1,"id":9,"cmd":"rideStart"})");
  EXPECT_EQ(viewer->last("answer").value(QStringLiteral("why")).toString(), QStringLiteral("not paired"));
  EXPECT_EQ(driver.state(), TimetableRide::State::Idle);

  struct Step {
    const char* frame;
    bool ok;
    TimetableRide::State after;
    bool canStart, canPause;
  } steps[] = {
      {R"({"v":1,"id":1,"cmd":"ridePause"})", false, TimetableRide::State::Idle, true, false},
      {R"({"v":1,"id":2,"cmd":"rideStart"})", true, TimetableRide::State::Running, false, true},
      {R"({"v":1,"id":3,"cmd":"rideStart"})", false, TimetableRide::State::Running, false, true},
      {R"({"v":1,"id":4,"cmd":"ridePause"})", true, TimetableRide::State::Paused, true, false},
      {R"({"v":1,"id":5,"cmd":"rideStart"})", true, TimetableRide::State::Running, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.frame);
    send(*phone, step.frame);
    settle();
    EXPECT_EQ(phone->last("answer").value(QStringLiteral("ok")).toBool(), step.ok)
        << phone->last("answer").value(QStringLiteral("why")).toString().toStdString();
    EXPECT_EQ(driver.state(), step.after);
    spinUntil([&] { return can("rideStart").first == step.canStart && can("ridePause").first == step.canPause; }, 1000);
    EXPECT_EQ(can("rideStart").first, step.canStart);
    EXPECT_EQ(can("ridePause").first, step.canPause);
  }
  EXPECT_EQ(driver.routeNo(), QStringLiteral("12")) << "the route the board shows";
  EXPECT_EQ(can("rideStart").second, QStringLiteral("running"));
}

TEST_F(BoardServerTest, AnotherOriginIsRefusedAndFloodsAreSlowedThenDropped) {
  startOn(QHostAddress::LocalHost);
  auto stranger = open(QStringLiteral("/ws"), pairCookie(), QStringLiteral("http://evil.example"));
  EXPECT_TRUE(stranger->closed);
  EXPECT_EQ(ride.position(), 1);

  server.setLimits({5, 5, 20});
  auto phone = open(QStringLiteral("/ws"), pairCookie());
  ASSERT_FALSE(phone->closed);
  for (int i = 0; i < 200 && !phone->closed; ++i) phone->socket.sendTextMessage(QStringLiteral("{\"v\":1,\"cmd\":\"key\",\"key\":\"1\"}"));
  spinUntil([&] { return phone->closed; });
  EXPECT_TRUE(phone->closed) << "a client that keeps sending too fast is dropped";
  EXPECT_LE(ride.entry().route.size() + ride.entry().section.size(), 5) << "only the first few were taken";
  // The board goes on.
  EXPECT_TRUE(ride.stepForward());
}

TEST_F(BoardServerTest, OnTheNetworkViewingNeedsTheViewTokenAndPairingSetsTheCookie) {
  startOn(QHostAddress::AnyIPv4);
  EXPECT_TRUE(server.onNetwork());
  auto anonymous = open(QStringLiteral("/ws"));
  EXPECT_TRUE(anonymous->closed);
  auto viewer = open(QStringLiteral("/ws?view=") + server.viewToken());
  EXPECT_FALSE(viewer->closed);

  QNetworkAccessManager http;
  auto get = [&](const QString& path, const QByteArray& cookie = {}) {
    QNetworkRequest r(QUrl(QStringLiteral("http://") + base() + path));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!cookie.isEmpty()) r.setRawHeader("Cookie", cookie);
    QNetworkReply* reply = http.get(r);
    spinUntil([reply] { return reply->isFinished(); });
    reply->deleteLater();
    return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          reply->rawHeader("Set-Cookie"));
  };
  EXPECT_EQ(get(QStringLiteral("/board")).first, 403);
  EXPECT_EQ(get(QStringLiteral("/face.png")).first, 403);
  EXPECT_EQ(get(QStringLiteral("/board?view=") + server.viewToken()).first, 200);
  EXPECT_EQ(get(QStringLiteral("/console")).first, 403);
  EXPECT_EQ(get(QStringLiteral("/console?pair=wrong")).first, 403);
  const auto paired = get(QStringLiteral("/console?pair=") + server.pairCode());
  EXPECT_EQ(paired.first, 303);
  EXPECT_TRUE(paired.second.startsWith(pairCookie())) << paired.second.toStdString();
  EXPECT_TRUE(paired.second.contains("HttpOnly"));
  EXPECT_EQ(get(QStringLiteral("/console"), pairCookie()).first, 200);
}

}  // namespace
