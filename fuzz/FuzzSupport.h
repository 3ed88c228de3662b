// What every fuzz target needs: Qt on the offscreen platform, message boxes that only record,
// and a private scratch folder on tmpfs for the readers that take a path.
#pragma once

#include "support/ApiLib.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzzsupport {

inline void StartQt(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("SDL_AUDIODRIVER", "dummy");
  // Taken down at exit like the program's own, so the leak check sees only the readers' leaks.
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  std::atexit([] { delete app; });
  static ApiLib::RecordingMessageBox boxes;
  ApiLib::setMessageBoxService(&boxes);
}

// Boxes shown by one run; cleared so a long run does not pile them up.
inline void ForgetBoxes() {
  auto* boxes = dynamic_cast<ApiLib::RecordingMessageBox*>(&ApiLib::messageBoxService());
  if (boxes) boxes->shown.clear();
}

// /dev/shm/k31fuzz-<pid>, made once and removed at exit.
inline const QString& ScratchDir() {
  static const QString dir = [] {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                    : QDir::tempPath();
    const QString d = base + QStringLiteral("/k31fuzz-%1").arg(::getpid());
    QDir().mkpath(d);
    std::atexit([] { QDir(ScratchDir()).removeRecursively(); });
    return d;
  }();
  return dir;
}

inline QString WriteScratch(const QString& name, const uint8_t* data, size_t size) {
  const QString path = ScratchDir() + QLatin1Char('/') + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  if (size && f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
    std::abort();
  return path;
}

// Removes the scratch files whose names match `pattern` and says how many there were: what a
// reader keeps aside for the user must not pile up over a run of millions.
inline int RemoveScratch(const QString& pattern) {
  QDir dir(ScratchDir());
  const QStringList found = dir.entryList({pattern}, QDir::Files | QDir::Hidden);
  for (const QString& name : found) dir.remove(name);
  return int(found.size());
}

// A broken promise of the reader: stop here so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                   \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

}  // namespace fuzzsupport
