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
      go_.wait(lock, [this] { return decided_; });
      if (withApplication_) (void)QFontDatabase::families();
    });
  } catch (const std::system_error&) {
  }
}

StartupWarmUp::~StartupWarmUp() { finish(); }

void StartupWarmUp::applicationReady() {
  release(true);
  if (busBegun_) return;
  busBegun_ = true;
  // The connection is Qt's own, shared by every user in the process; the first window's
  // accessibility support then finds it made, or its failure known.
  try {
    bus_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
  } catch (const std::system_error&) {
  }
}

void StartupWarmUp::release(bool withApplication) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (decided_) return;
    decided_ = true;
    withApplication_ = withApplication;
  }
  go_.notify_one();
}

void StartupWarmUp::waitForFonts() {
  release(false);
  if (fonts_.joinable()) fonts_.join();
}

void StartupWarmUp::finish() {
  waitForFonts();
  if (bus_.joinable()) bus_.join();
}
