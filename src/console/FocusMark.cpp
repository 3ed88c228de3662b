// FocusMark: follows the focus of one window and paints a ring around it.
#include "console/FocusMark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

FocusMark::FocusMark(QWidget* window) : QFocusFrame(window), window_(window) {
  setObjectName(QStringLiteral("qt_focus_mark"));  // "qt_": the console's naming skips it
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  window_->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
}

QRect FocusMark::RingRect(const QWidget* w) {
  const QRegion shape = w->mask();
  const QRect own = shape.isEmpty() ? w->rect() : shape.boundingRect();
  const QRect inWindow(w->mapTo(w->window(), own.topLeft()), own.size());
  return inWindow.adjusted(-kWidth, -kWidth, kWidth, kWidth);
}

void FocusMark::follow() {
  QWidget* now = window_->isActiveWindow() ? window_->focusWidget() : nullptr;
  if (now == this || (now && now->window() != window_)) now = nullptr;
  if (now != target_) {
    if (target_) target_->removeEventFilter(this);
    target_ = now;
    if (target_) target_->installEventFilter(this);
  }
  place();
}

void FocusMark::place() {
  if (!target_ || !target_->isVisible()) {
    hide();
    return;
  }
  const QRect ring = RingRect(target_);
  setGeometry(ring);
  const QRect outer(QPoint(0, 0), ring.size());
  setMask(QRegion(outer).subtracted(QRegion(outer.adjusted(kWidth, kWidth, -kWidth, -kWidth))));
  raise();
  show();
  update();
}

void FocusMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), window_->palette().color(QPalette::Active, QPalette::Highlight));
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
      if (watched == window_) follow();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      if (watched == target_) place();
      break;
    default:
      break;
  }
  return QFocusFrame::eventFilter(watched, event);
}
