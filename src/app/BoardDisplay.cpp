// BoardDisplay: the display settings at start and quit, and windows kept on visible screens.
#include "app/BoardDisplay.h"

#include "panel/Form1.h"
#include "support/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QStringList keys() {
  QStringList names;
  for (QScreen* s : QGuiApplication::screens()) names << s->name();
  return ScreenFit::MonitorKeys(names);
}

}  // namespace

QString BoardDisplay::KeyOf(QScreen* screen) {
  const int i = int(QGuiApplication::screens().indexOf(screen));
  return i < 0 ? QString() : keys().value(i);
}

QScreen* BoardDisplay::ScreenOf(const QString& key) {
  const int i = int(keys().indexOf(key));
  return i < 0 || key.isEmpty() ? nullptr : QGuiApplication::screens().value(i);
}

void BoardDisplay::bringOnScreen(QWidget& window) {
  // The screens of the window's own desktop: separate X screens each have their own.
  QScreen* own = window.screen();
  QList<QRect> areas;
  for (QScreen* s : own ? own->virtualSiblings() : QGuiApplication::screens())
    areas << s->availableGeometry();
  const QRect frame = window.frameGeometry();
  const QPoint to = ScreenFit::BringOnScreen(frame, areas);
  if (to != frame.topLeft()) window.move(to);
}

void BoardDisplay::RestorePlaces(const DisplaySettings& stored) {
  // The stored monitor, or the primary one when it is gone. A panel already on it stays put.
  QScreen* target = ScreenOf(stored.monitor);
  if (!target && !stored.monitor.isEmpty()) {
    target = QGuiApplication::primaryScreen();
    missingMonitor_ = stored.monitor;
    fallback_ = target;
  }
  if (target && target != panel_.boardScreen()) panel_.moveToScreen(target);
  bringOnScreen(panel_);
  bringOnScreen(console_);
  // Until the board has been painted once at the stored size, the file says 1x in a window:
  // a start that dies on the way (a picture too large for the factor, a monitor the window
  // system cannot fill) starts small the next time instead of dying the same way.
  if (stored.zoom > 1 || stored.fullScreen || stored.fitToScreen) {
    DisplaySettings small = stored;
    small.zoom = 1;
    small.fullScreen = false;
    small.fitToScreen = false;
    small.Save();
    QObject::connect(
        &panel_, &Form1::firstPainted, &panel_, [this] { Current().Save(); },
        Qt::SingleShotConnection);
  }
  panel_.setZoom(stored.zoom);
  if (stored.fitToScreen) panel_.setFitToScreen(true);
}

void BoardDisplay::RestoreFullScreen(const DisplaySettings& stored) {
  // Full screen belongs to the monitor it was kept on: on the primary one standing in for a
  // monitor that is gone it would cover the console, so the panel stays in a window there.
  if (stored.fullScreen && !fallback_) panel_.setFullScreenBoard(true);
}

DisplaySettings BoardDisplay::Current() const {
  DisplaySettings d;
  d.zoom = panel_.windowedZoom();
  d.fullScreen = panel_.fullScreenBoard();
  d.fitToScreen = panel_.fitToScreen();
  QScreen* now = panel_.boardScreen();
  d.monitor = fallback_ && now == fallback_ ? missingMonitor_ : KeyOf(now);
  return d;
}
