// Where the real board listens: the sockets `ss -ltn` lists for its port, from the command line
// and from server.ini, and what a second host in a network of its own (two network namespaces
// joined by a veth pair) can open, with and without the view token and the pairing code.
#include "install/ProcessSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(K31_BUILD_DIR "/K31_000");

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::Any, 0);
  return probe.serverPort();
}

// The local addresses `ss -ltn` shows listening on `port`.
QSet<QString> listenersOn(quint16 port, const QString& netns = QString()) {
  QStringList args{QStringLiteral("-ltnH"), QStringLiteral("sport = :%1").arg(port)};
  QString program = QStringLiteral("ss");
  if (!netns.isEmpty()) {
    args = QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns, program} + args;
    program = QStringLiteral("ip");
  }
  const processsupport::Ran r = processsupport::Run(program, args, QProcessEnvironment::systemEnvironment(), 10000);
  QSet<QString> found;
  for (const QByteArray& line : r.out.split('\n')) {
    const QStringList f = QString::fromLatin1(line).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (f.size() >= 4) found.insert(f[3]);
  }
  return found;
}

// The board, started with `args` (under `ip netns exec` when `netns` is named), until the
// object goes.
struct Board {
  QTemporaryDir home;
  QProcess process;
  QString out;

  void writeServerIni(const QByteArray& text) {
    QDir().mkpath(home.path() + QStringLiteral("/.config/K31"));
    QFile f(home.path() + QStringLiteral("/.config/K31/server.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  bool start(const QStringList& args, const QString& netns = QString()) {
    QProcessEnvironment env = processsupport::BareEnvironment(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    if (netns.isEmpty()) process.start(kProgram, args);
    else process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns, kProgram} + args);
    return processsupport::WaitUntilStarted(process);
  }
  // The two addresses the board prints for --serve.
  bool waitForAddresses() {
    for (int i = 0; i < 100 && !out.contains(QStringLiteral("pair=")); ++i) {
      process.waitForReadyRead(100);
      out += QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    return out.contains(QStringLiteral("pair="));
  }
  QString token(const char* name) const {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("[?&]%1=([A-Za-z0-9_-]+)").arg(QLatin1String(name))).match(out);
    return m.captured(1);
  }
  ~Board() {
    process.terminate();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
};

QSet<QString> waitForListeners(quint16 port, const QString& netns = QString()) {
  QSet<QString> found;
  for (int i = 0; i < 100 && found.isEmpty(); ++i) {
    found = listenersOn(port, netns);
    if (found.isEmpty()) QThread::msleep(100);
  }
  return found;
}

TEST(Listening, OnThisMachineOnlyUnlessTheNetworkWasChosen) {
  if (QStandardPaths::findExecutable(QStringLiteral("ss")).isEmpty()) GTEST_SKIP() << "no ss here (iproute2)";
  struct Case {
    const char* name;
    const char* serve;      // --serve's ADDRESS (empty: no --serve)
    const char* serverIni;  // server.ini's [server] lines besides the port (empty: none)
    const char* listening;  // the address ss shows
  } cases[] = {
      {"--serve PORT", "", "", "127.0.0.1"},
      {"--serve 0.0.0.0:PORT", "0.0.0.0", "", "0.0.0.0"},
      {"server.ini, on", nullptr, "on=true\n", "127.0.0.1"},
      {"server.ini, on the network", nullptr, "on=true\nnetwork=true\n", "0.0.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const quint16 port = freePort();
    Board board;
    QStringList args;
    if (c.serve) args << QStringLiteral("--serve") << (*c.serve ? QStringLiteral("%1:%2").arg(QLatin1String(c.serve)).arg(port) : QString::number(port));
    else board.writeServerIni(QByteArray("[server]\nport=") + QByteArray::number(port) + "\n" + c.serverIni);
    ASSERT_TRUE(board.start(args));
    EXPECT_EQ(waitForListeners(port), QSet<QString>{QStringLiteral("%1:%2").arg(QLatin1String(c.listening)).arg(port)});
  }
}

// Two hosts: the board's in one namespace, a second host in another, 10.231.x.1 and .2 on a
// veth pair between them.
class TwoHosts : public testing::Test {
protected:
  QString board = QStringLiteral("k31b%1").arg(getpid()), other = QStringLiteral("k31o%1").arg(getpid());
  QString boardAddress, otherAddress;
  bool made = false;

  static bool ip(const QStringList& args, QString* why = nullptr) {
    const processsupport::Ran r = processsupport::Run(QStringLiteral("ip"), args, QProcessEnvironment::systemEnvironment(), 10000);
    if (why) *why = QString::fromLocal8Bit(r.err).trimmed();
    return r.exitedWith(0);
  }
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()) GTEST_SKIP() << "no ip here (iproute2)";
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) GTEST_SKIP() << "no python3 here";
    QString why;
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), board}, &why))
      GTEST_SKIP() << "network namespaces unsupported here: " << why.toStdString();
    made = true;
    const int subnet = 1 + getpid() % 250;
    boardAddress = QStringLiteral("10.231.%1.1").arg(subnet);
    otherAddress = QStringLiteral("10.231.%1.2").arg(subnet);
    const QString vb = QStringLiteral("vk%1b").arg(getpid()), vo = QStringLiteral("vk%1o").arg(getpid());
    const QString ns = QStringLiteral("netns");
    const QString exec = QStringLiteral("exec");
    bool ok = ip({ns, QStringLiteral("add"), other}, &why) &&
              ip({QStringLiteral("link"), QStringLiteral("add"), vb, QStringLiteral("type"), QStringLiteral("veth"),
                  QStringLiteral("peer"), QStringLiteral("name"), vo}, &why) &&
              ip({QStringLiteral("link"), QStringLiteral("set"), vb, ns, board}, &why) &&
              ip({QStringLiteral("link"), QStringLiteral("set"), vo, ns, other}, &why);
    for (const auto& [space, dev, address] : {std::tuple{board, vb, boardAddress}, std::tuple{other, vo, otherAddress}})
      ok = ok && ip({ns, exec, space, QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"), address + QStringLiteral("/24"), QStringLiteral("dev"), dev}, &why) &&
           ip({ns, exec, space, QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), dev, QStringLiteral("up")}, &why) &&
           ip({ns, exec, space, QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}, &why);
    if (!ok) GTEST_SKIP() << "no veth pair between namespaces here: " << why.toStdString();
  }
  void TearDown() override {
    if (!made) return;
    // Deleting a namespace takes its end of the veth pair, and the pair with it.
    ip({QStringLiteral("netns"), QStringLiteral("delete"), board});
    ip({QStringLiteral("netns"), QStringLiteral("delete"), other});
  }
  QJsonObject lookFromTheOtherHost(quint16 port, const QString& view, const QString& pair) {
    const processsupport::Ran r = processsupport::Run(
        QStringLiteral("ip"),
        {QStringLiteral("netns"), QStringLiteral("exec"), other, QStringLiteral("python3"),
         QStringLiteral(K31_SOURCE_DIR "/tests/web/net_client.py"), boardAddress, QString::number(port), view, pair},
        QProcessEnvironment::systemEnvironment(), 60000);
    EXPECT_TRUE(r.exitedWith(0)) << r.describe().toStdString();
    return QJsonDocument::fromJson(r.out).object();
  }
};

TEST_F(TwoHosts, TheOtherHostReachesTheBoardOnlyOnTheNetworkAndDrivesItOnlyPaired) {
  const quint16 port = 18031;
  {
    Board local;
    ASSERT_TRUE(local.start({QStringLiteral("--serve"), QString::number(port)}, board));
    ASSERT_TRUE(local.waitForAddresses()) << local.out.toStdString();
    ASSERT_FALSE(waitForListeners(port, board).isEmpty());
    const QJsonObject seen = lookFromTheOtherHost(port, local.token("view"), local.token("pair"));
    EXPECT_FALSE(seen.value(QStringLiteral("reachable")).toBool()) << "127.0.0.1 only";
  }
  Board networked;
  ASSERT_TRUE(networked.start({QStringLiteral("--serve"), QStringLiteral("0.0.0.0:%1").arg(port)}, board));
  ASSERT_TRUE(networked.waitForAddresses()) << networked.out.toStdString();
  const QString view = networked.token("view"), pair = networked.token("pair");
  ASSERT_FALSE(view.isEmpty());
  ASSERT_FALSE(pair.isEmpty());
  ASSERT_FALSE(waitForListeners(port, board).isEmpty());
  const QJsonObject seen = lookFromTheOtherHost(port, view, pair);
  ASSERT_TRUE(seen.value(QStringLiteral("reachable")).toBool()) << QJsonDocument(seen).toJson().toStdString();
  struct Page {
    const char* what;
    int status;
  } pages[] = {{"board", 403}, {"boardWithToken", 200}, {"console", 403}, {"consoleWrongCode", 403}, {"consolePaired", 200}};
  for (const Page& p : pages) EXPECT_EQ(seen.value(QLatin1String(p.what)).toInt(), p.status) << p.what;

  const QJsonObject plain = seen.value(QStringLiteral("socketPlain")).toObject();
  EXPECT_FALSE(plain.value(QStringLiteral("opened")).toBool()) << "viewing needs the view token";
  const QJsonObject viewer = seen.value(QStringLiteral("socketViewer")).toObject();
  EXPECT_TRUE(viewer.value(QStringLiteral("opened")).toBool());
  EXPECT_FALSE(viewer.value(QStringLiteral("control")).toBool());
  EXPECT_EQ(viewer.value(QStringLiteral("answer")).toObject().value(QStringLiteral("why")).toString(), QStringLiteral("not paired"));
  const QJsonObject paired = seen.value(QStringLiteral("socketPaired")).toObject();
  EXPECT_TRUE(paired.value(QStringLiteral("control")).toBool());
  EXPECT_TRUE(paired.value(QStringLiteral("answer")).toObject().value(QStringLiteral("ok")).toBool())
      << QJsonDocument(paired).toJson().toStdString();
}

}  // namespace
