// HeadlessChromium: the browser's process, its DevTools socket and the few commands we use.
#include "web/HeadlessChromium.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <unistd.h>

namespace webtest {

HeadlessChromium::HeadlessChromium() {
  connect(&socket_, &QWebSocket::textMessageReceived, this, &HeadlessChromium::onMessage);
}

HeadlessChromium::~HeadlessChromium() {
  if (running()) {
    QJsonObject m{{QStringLiteral("id"), nextId_++}, {QStringLiteral("method"), QStringLiteral("Browser.close")}};
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
    socket_.flush();
  }
  if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

bool HeadlessChromium::waitFor(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  // The loop sleeps between events: a wait that spun would be measured as the board's CPU.
  QEventLoop loop;
  QElapsedTimer t;
  t.start();
  bool held = false;
  QTimer look;
  look.setInterval(1);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    held = done();
    if (held || t.elapsed() > ms) loop.quit();
  });
  look.start();
  loop.exec();
  return held;
}

bool HeadlessChromium::start(QString* why, bool* notInstalled) {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (notInstalled) *notInstalled = chromium.isEmpty();
  if (chromium.isEmpty()) {
    *why = QStringLiteral("chromium is not installed (setup.sh installs it)");
    return false;
  }
  QStringList args = {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                      QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                      QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                      QStringLiteral("--hide-scrollbars"), QStringLiteral("--force-device-scale-factor=1"),
                      QStringLiteral("--font-render-hinting=none"),
                      QStringLiteral("--remote-debugging-port=0"),
                      QStringLiteral("--user-data-dir=") + profile_.filePath(QStringLiteral("profile")),
                      QStringLiteral("about:blank")};
  // Chromium will not start as root with its sandbox; our users are not root.
  if (geteuid() == 0) args.prepend(QStringLiteral("--no-sandbox"));
  // Chromium keeps its crash reports' settings under the home whatever the profile: a home of
  // its own, so the tests' shared one stays as it was.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), profile_.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile_.filePath(QStringLiteral("config")));
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.start(chromium, args);
  QByteArray err;
  QString endpoint;
  static const QRegularExpression listening(QStringLiteral("DevTools listening on (ws://\\S+)"));
  waitFor([&] {
    err += process_.readAllStandardError();
    const QRegularExpressionMatch m = listening.match(QString::fromLocal8Bit(err));
    if (m.hasMatch()) endpoint = m.captured(1);
    return !endpoint.isEmpty() || process_.state() == QProcess::NotRunning;
  }, 30000);
  if (endpoint.isEmpty()) {
    *why = QStringLiteral("chromium did not open its DevTools socket: ") + QString::fromLocal8Bit(err.right(1500));
    return false;
  }
  socket_.open(QUrl(endpoint));
  if (!waitFor([&] { return running() || socket_.state() == QAbstractSocket::UnconnectedState; }, 10000) || !running()) {
    *why = QStringLiteral("no DevTools connection");
    return false;
  }
  return true;
}

void HeadlessChromium::onMessage(const QString& text) {
  const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
  if (m.contains(QStringLiteral("id"))) {
    answers_[m.value(QStringLiteral("id")).toInt()] = m;
    return;
  }
  if (onEvent) onEvent(m);
  if (m.value(QStringLiteral("method")).toString() == QLatin1String("Runtime.bindingCalled")) {
    const auto it = painted_.find(m.value(QStringLiteral("sessionId")).toString());
    if (it == painted_.end() || !it->second) return;
    const QString payload = m.value(QStringLiteral("params")).toObject().value(QStringLiteral("payload")).toString();
    it->second(QJsonDocument::fromJson(payload.toUtf8()).object());
  }
}

QJsonObject HeadlessChromium::call(const QString& method, const QJsonObject& params, const QString& session, int ms) {
  if (!running()) return {};
  const int id = nextId_++;
  QJsonObject m{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
  if (!session.isEmpty()) m.insert(QStringLiteral("sessionId"), session);
  socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
  if (!waitFor([&] { return answers_.count(id) > 0 || !running(); }, ms)) return {};
  const QJsonObject answer = answers_[id];
  answers_.erase(id);
  return answer.value(QStringLiteral("result")).toObject();
}

QString HeadlessChromium::openPage(const QString& url, QSize size, std::function<void(const QJsonObject&)> painted) {
  const QString target = call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), QStringLiteral("about:blank")}})
                             .value(QStringLiteral("targetId")).toString();
  if (target.isEmpty()) return {};
  const QString session = call(QStringLiteral("Target.attachToTarget"),
                               {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
                              .value(QStringLiteral("sessionId")).toString();
  if (session.isEmpty()) return {};
  painted_[session] = std::move(painted);
  call(QStringLiteral("Runtime.enable"), {}, session);
  call(QStringLiteral("Runtime.addBinding"), {{QStringLiteral("name"), QStringLiteral("k31Painted")}}, session);
  call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
       {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()},
        {QStringLiteral("deviceScaleFactor"), 1}, {QStringLiteral("mobile"), false}}, session);
  call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}}, session);
  return session;
}

QJsonValue HeadlessChromium::evaluate(const QString& session, const QString& expression) {
  return call(QStringLiteral("Runtime.evaluate"),
              {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}}, session)
      .value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

QImage HeadlessChromium::screenshot(const QString& session) {
  const QString data = call(QStringLiteral("Page.captureScreenshot"),
                            {{QStringLiteral("format"), QStringLiteral("png")}, {QStringLiteral("optimizeForSpeed"), true}},
                            session).value(QStringLiteral("data")).toString();
  return QImage::fromData(QByteArray::fromBase64(data.toLatin1()), "PNG");
}

}  // namespace webtest
