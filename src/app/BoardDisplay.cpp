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
  panel_.setZoom(stored.zoom);
}

void BoardDisplay::RestoreFullScreen(const DisplaySettings& stored) {
  if (stored.fullScreen) panel_.setFullScreenBoard(true);
}

DisplaySettings BoardDisplay::Current() const {
  DisplaySettings d;
  d.zoom = panel_.windowedZoom();
  d.fullScreen = panel_.fullScreenBoard();
  QScreen* now = panel_.boardScreen();
  d.monitor = fallback_ && now == fallback_ ? missingMonitor_ : KeyOf(now);
  return d;
}
