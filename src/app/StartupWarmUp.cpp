#include "app/StartupWarmUp.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <system_error>

StartupWarmUp::StartupWarmUp() {
  // Where no thread can be made, the first lookup reads it all as it always did.
  try {
    fonts_ = std::thread([this] {
      FcInit();
      std::unique_lock<std::mutex> lock(mutex_);
      configRead_ = true;
      configDone_.notify_all();
      go_.wait(lock, [this] { return decided_; });
      const bool withApplication = withApplication_;
      const std::function<void()> alsoThen = std::move(alsoThen_);
      lock.unlock();
      // Qt's font database holds its lock while it lists the faces: a window that measures a
      // text meanwhile waits for the list instead of making another.
      if (withApplication) (void)QFontDatabase::families();
      // On this thread rather than one more: each thread that allocates gets a heap of its own.
      if (alsoThen) alsoThen();
    });
  } catch (const std::system_error&) {
  }
}

StartupWarmUp::~StartupWarmUp() { finish(); }

void StartupWarmUp::applicationReady(std::function<void()> alsoThen) {
  // Where there is no thread, or it was told already, the caller's job runs here.
  if ((!fonts_.joinable() || !release(true, alsoThen)) && alsoThen) alsoThen();
  if (busBegun_) return;
  busBegun_ = true;
  // The connection is Qt's own, shared by every user in the process; the first window's
  // accessibility support then finds it made, or its failure known.
  try {
    bus_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
  } catch (const std::system_error&) {
  }
}

bool StartupWarmUp::release(bool withApplication, std::function<void()>& alsoThen) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (decided_) return false;
    decided_ = true;
    withApplication_ = withApplication;
    alsoThen_ = std::move(alsoThen);
  }
  go_.notify_one();
  return true;
}

void StartupWarmUp::waitForFontConfig() {
  if (!fonts_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  configDone_.wait(lock, [this] { return configRead_; });
}

void StartupWarmUp::finish() {
  std::function<void()> nothing;
  release(false, nothing);
  if (fonts_.joinable()) fonts_.join();
  if (bus_.joinable()) bus_.join();
}
