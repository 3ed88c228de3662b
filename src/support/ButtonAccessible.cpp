// ButtonAccessible: the buttons' accessible interface, whose actions click.
#include "support/ButtonAccessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace ButtonAccessible {
namespace {

QString withoutMnemonic(QString text) {
  // "&&" is a literal ampersand; a single "&" marks the mnemonic.
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text.at(i) == QLatin1Char('&')) text.remove(i, 1);
  return text;
}

class Accessible : public QAccessibleWidget {
public:
  explicit Accessible(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::Button) {}

  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
  QPushButton* push() const { return qobject_cast<QPushButton*>(widget()); }

  QAccessible::Role role() const override {
    if (push() && push()->menu()) return QAccessible::ButtonMenu;
    if (qobject_cast<QRadioButton*>(widget())) return QAccessible::RadioButton;
    if (button()->isCheckable())
      return button()->autoExclusive() && !qobject_cast<QCheckBox*>(widget())
                 ? QAccessible::RadioButton
                 : QAccessible::CheckBox;
    return QAccessible::Button;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    QAbstractButton* b = button();
    if (b->isCheckable()) s.checkable = true;
    if (b->isChecked()) s.checked = true;
    if (auto* box = qobject_cast<QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked)
      s.checkStateMixed = true;
    if (b->isDown()) s.pressed = true;
    if (QPushButton* p = push()) {
      if (p->isDefault()) s.defaultButton = true;
      if (p->menu()) s.hasPopup = true;
    }
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      QString name = widget()->accessibleName();
      if (name.isEmpty()) name = withoutMnemonic(button()->text());
      if (!name.isEmpty()) return name;
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) {
      if (push() && push()->menu())
        names << showMenuAction();
      else
        names << (button()->isCheckable() ? toggleAction() : pressAction());
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!widget()->isEnabled()) return;
    if (action == showMenuAction() && push() && push()->menu()) {
      push()->showMenu();
      return;
    }
    if (action == pressAction() || action == toggleAction()) {
      // A click, after the request has been answered: what it starts may be a modal dialog,
      // which would otherwise hold the screen reader's call until it closes.
      QPointer<QAbstractButton> b = button();
      QTimer::singleShot(0, b, [b] {
        if (b && b->isEnabled()) b->click();
      });
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction() || action == toggleAction()) {
      const QKeySequence key = button()->shortcut();
      if (!key.isEmpty()) return {key.toString(QKeySequence::NativeText)};
    }
    return QAccessibleWidget::keyBindingsForAction(action);
  }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (className != QLatin1String("QPushButton") && className != QLatin1String("QCheckBox") &&
      className != QLatin1String("QRadioButton"))
    return nullptr;
  auto* b = qobject_cast<QAbstractButton*>(object);
  return b ? new Accessible(b) : nullptr;
}

}  // namespace

void Install() {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

}  // namespace ButtonAccessible
