// KeyRouter: the application event filter behind the board's keys.
#include "input/KeyRouter.h"

#include "support/ApiLib.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

KeyRouter::KeyRouter(QObject* parent) : QObject(parent) {
  // The key of "■" works while the board waits for a synchronous sound: it ends the wait.
  ApiLib::addWaitPassThrough(this, [this](QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // A key from the window system reaches the window object before any widget: that pass
    // must get through too, or the widgets never see the key.
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) {
      if (auto* window = qobject_cast<QWindow*>(receiver))
        for (const QPointer<QWidget>& w : windows_)
          if (w && w->windowHandle() == window) widget = w;
    }
    if (!serves(widget)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::optional<QKeyCombination> k =
        KeyFromEvent(key->key(), key->modifiers(), key->text());
    return k && map_.actionFor(*k) == KeyAction::TapeStop;
  });
}

KeyRouter::~KeyRouter() { ApiLib::removeWaitPassThrough(this); }

void KeyRouter::addWindow(QWidget* window) {
  if (window && !windows_.contains(window)) windows_.append(window);
}

bool KeyRouter::serves(const QWidget* w) const {
  if (!w) return false;
  const QWidget* top = w->window();
  for (const QPointer<QWidget>& win : windows_)
    if (win == top) return true;
  return false;
}

FocusKind KeyRouter::KindOf(const QWidget* focus) {
  if (!focus) return FocusKind::None;
  if (qobject_cast<const QAbstractButton*>(focus)) return FocusKind::Button;
  if (qobject_cast<const QAbstractSlider*>(focus)) return FocusKind::ScrollBar;
  if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
      qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus))
    return FocusKind::Text;
  if (auto* combo = qobject_cast<const QComboBox*>(focus); combo && combo->isEditable())
    return FocusKind::Text;
  if (qobject_cast<const QAbstractItemView*>(focus) || qobject_cast<const QComboBox*>(focus))
    return FocusKind::List;
  return FocusKind::None;
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // A key reaches the window object first and then the focused control; and an unhandled key
  // climbs the control's parents. Each pass gets here: decide on what holds the focus, not on
  // the receiver, so every pass decides the same and the first one acts.
  auto* receiver = qobject_cast<QWidget*>(watched);
  if (!serves(receiver)) return false;
  if (busy_ && busy_()) {
    event->accept();
    return true;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  const std::optional<QKeyCombination> k = KeyFromEvent(key->key(), key->modifiers(), key->text());
  if (!k) return false;
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->window() != receiver->window()) focus = nullptr;
  const KeyDecision d = DecideKey(map_, *k, KindOf(focus));
  switch (d.kind) {
    case KeyDecision::Native:
      // Qt's scroll bars invert their keys for the vertical bar's sake, so a horizontal one
      // would go left on →: move it the way the arrow points.
      if (auto* bar = qobject_cast<QScrollBar*>(focus);
          bar && bar->orientation() == Qt::Horizontal &&
          (k->keyboardModifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
          (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right)) {
        const bool up = (k->key() == Qt::Key_Right) != bar->isRightToLeft();
        bar->triggerAction(up ? QAbstractSlider::SliderSingleStepAdd
                              : QAbstractSlider::SliderSingleStepSub);
        return true;
      }
      return false;
    case KeyDecision::PressFocused:
      if (key->isAutoRepeat()) return true;
      if (auto* b = qobject_cast<QAbstractButton*>(focus)) b->click();  // nothing when disabled
      return true;
    case KeyDecision::Act:
      // A held foot switch or key does its action once, not once per repeat.
      if (!key->isAutoRepeat() && handler_) handler_(d.action);
      event->accept();
      return true;
  }
  return false;
}
