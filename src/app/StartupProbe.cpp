// StartupProbe: ends the board once every watched window has had its first paint.
#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdlib>

namespace StartupProbe {

namespace {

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
      QTimer::singleShot(0, [] { std::_Exit(0); });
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
