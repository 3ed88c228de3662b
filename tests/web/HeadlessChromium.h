// HeadlessChromium: Debian's Chromium without a window, driven over its DevTools protocol from
// the board's own event loop (so the board keeps serving while the browser loads, draws and is
// looked at). For the page tests and the page benchmarks.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>
#include <functional>
#include <map>
#include <memory>

namespace webtest {

class HeadlessChromium : public QObject {
public:
  HeadlessChromium();
  ~HeadlessChromium() override;

  // Starts the browser; false with the reason (`notInstalled` when there is no chromium).
  bool start(QString* why, bool* notInstalled = nullptr);
  bool running() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  qint64 pid() const { return process_.processId(); }

  // A new tab of `size` CSS pixels (device scale 1) that calls back `painted` with each text
  // the page gives window.k31Painted; returns its session, empty on failure.
  QString openPage(const QString& url, QSize size, std::function<void(const QJsonObject&)> painted = {});
  // One DevTools command on a tab's session ("" for the browser), waiting up to `ms`.
  QJsonObject call(const QString& method, const QJsonObject& params = {}, const QString& session = {}, int ms = 15000);
  QJsonValue evaluate(const QString& session, const QString& expression);
  QImage screenshot(const QString& session);
  // Every event the browser sends (a message without an id), for tracing and the like.
  std::function<void(const QJsonObject&)> onEvent;
  // Runs the event loop until `done` holds or `ms` have passed; returns whether it held.
  static bool waitFor(const std::function<bool()>& done, int ms);

private:
  void onMessage(const QString& text);

  QTemporaryDir profile_;
  QProcess process_;
  QWebSocket socket_;
  int nextId_ = 1;
  std::map<int, QJsonObject> answers_;
  std::map<QString, std::function<void(const QJsonObject&)>> painted_;
};

}  // namespace webtest
