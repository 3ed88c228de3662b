// StartupProbe: ends the board once every watched window has had its first paint.
#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace StartupProbe {

namespace {

// The process's own peak resident memory, on standard output as "peak_kB=N": the rusage a
// parent gets counts its own pages too where it started the child by vfork.
void reportPeak() {
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) std::printf("peak_kB=%ld\n", std::strtol(line + 6, nullptr, 10));
    std::fclose(f);
  }
  std::fflush(stdout);
}

class Watcher : public QObject {
public:
  explicit Watcher(const QList<QWidget*>& windows) {
    for (QWidget* w : windows) {
      waiting_.append(w);
      w->installEventFilter(this);
    }
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && waiting_.removeAll(watched) > 0 && waiting_.isEmpty()) {
      // After this paint has reached the screen: the next turn of the event loop.
      QTimer::singleShot(0, [] {
        reportPeak();
        std::_Exit(0);
      });
    }
    return false;
  }

private:
  QList<QObject*> waiting_;
};

}  // namespace

void QuitWhenDrawnIfAsked(const QList<QWidget*>& windows) {
  if (!qEnvironmentVariableIsSet(kVariable)) return;
  static Watcher* watcher = new Watcher(windows);
  Q_UNUSED(watcher);
}

}  // namespace StartupProbe
