// Stand-ins the tests install for the message boxes, waits, clock and dialogs.
#pragma once

#include "support/ApiLib.h"
#include "support/KVP4Res.h"
#include "ride/Ride.h"
#include "support/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QScreen>
#include <functional>

namespace testsupport {

// The test runner's other offscreen monitors: "Big", 4480 x 1600, large enough for the panel at
// 6x in a window, and "Mid", 1920 x 1080; nullptr when the tests run on another platform.
inline QScreen* TestScreen(const char* name) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->name() == QLatin1String(name)) return s;
  return nullptr;
}
inline QScreen* BigScreen() { return TestScreen("Big"); }

// Records every wait instead of waiting.
class RecordingWaiter : public ApiLib::Waiter {
public:
  void wait(int ms) override { waits.append(ms); }
  void waitUntil(const std::function<bool()>& done, int timeoutMs, int, int) override {
    waits.append(timeoutMs);
    (void)done;
  }
  QList<int> waits;
};

class FixedClock : public ApiLib::Clock {
public:
  explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
  QDateTime now() const override { return t_; }
  void set(QDateTime t) { t_ = std::move(t); }

private:
  QDateTime t_;
};

// Dialogs that answer from what the test put in, and count what was asked.
class FakeDialogs : public KVP4Res::Dialogs {
public:
  std::function<int32_t(int16_t keta, int16_t&, int16_t&, int16_t&)> onDigit;
  int digitCalls = 0;
  int32_t digitSettings(QWidget*, int16_t keta, int16_t& z, int16_t& s, int16_t& f) override {
    ++digitCalls;
    return onDigit ? onDigit(keta, z, s, f) : -1;
  }
  QString aboutText;
  int32_t about(QWidget*, int32_t, const QString& text) override {
    aboutText = text;
    return 1;
  }
  QString nextFile, nextFolder;
  QString lastFilter, lastTitle;
  QString openFile(QWidget*, const QString& filter, const QString&, const QString& title) override {
    lastFilter = filter;
    lastTitle = title;
    return nextFile;
  }
  QString pickFolder(QWidget*, const QString& prompt) override {
    lastTitle = prompt;
    return nextFolder;
  }
  int32_t nextColorResult = 0;
  uint32_t nextColor = 0;
  int32_t chooseColor(QWidget*, uint32_t& color, KVP4Res::CustomColors&) override {
    if (nextColorResult) color = nextColor;
    return nextColorResult;
  }
  int32_t nextDateResult = 0;
  KVP4Res::DateRecord nextDate;
  int32_t pickDate(QWidget*, KVP4Res::DateRecord& d) override {
    if (nextDateResult) d = nextDate;
    return nextDateResult;
  }
};

// Installs the stand-ins for one test and takes them away after it.
struct Stubs {
  ApiLib::RecordingMessageBox boxes;
  RecordingWaiter waits;
  FakeDialogs dialogs;
  Stubs() {
    ApiLib::setMessageBoxService(&boxes);
    ApiLib::setWaiter(&waits);
    KVP4Res::setDialogs(&dialogs);
  }
  ~Stubs() {
    ApiLib::setMessageBoxService(nullptr);
    ApiLib::setWaiter(nullptr);
    KVP4Res::setDialogs(nullptr);
    ApiLib::setClock(nullptr);
  }
};

// The board's clock in a test: simulated, and moved on by the lamp test's length the moment a
// route setting lights the lamps, as the recording waiter waits out every other wait. `during`
// runs while the lamps are lit; with `waitOutLampTest` off the test moves the clock itself.
class LampTestClock : public QObject {
public:
  // The time of day is the test's own (ApiLib's clock seam, the system's unless set), so a
  // ticket's date and time read as before; only the timers run on the simulated milliseconds.
  class Clock : public SimulatedClock {
  public:
    QDateTime now() const override { return ApiLib::Now(); }
  };
  Clock clock;
  std::function<void()> during;
  bool waitOutLampTest = true;
  QList<int>* waits = nullptr;  // the lamp test's length is recorded here, as a wait

  void follow(Ride& ride) {
    QObject::connect(&ride, &Ride::lampTestStarted, this, [this] {
      if (waits) waits->append(Ride::kLampTestMs);
      if (during) during();
      if (waitOutLampTest) clock.advance(Ride::kLampTestMs);
    });
  }
  // Runs the event loop for `ms` of wall time with the clock keeping step, as a real board.
  void runRealTime(int ms) {
    QElapsedTimer t;
    t.start();
    int64_t last = 0;
    while (t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      const int64_t now = t.elapsed();
      clock.advance(now - last);
      last = now;
    }
  }
};

// Pictures for a person to look at, written only on request: K31_SHOTS_DIR names the folder.
inline bool ShotsWanted() { return !qEnvironmentVariableIsEmpty("K31_SHOTS_DIR"); }
inline bool SaveShot(const QImage& image, const QString& name) {
  if (!ShotsWanted()) return true;
  const QString dir = qEnvironmentVariable("K31_SHOTS_DIR");
  QDir().mkpath(dir);
  return image.save(dir + QLatin1Char('/') + name);
}

}  // namespace testsupport
