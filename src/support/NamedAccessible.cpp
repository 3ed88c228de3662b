// NamedAccessible: the drop-down lists' interface and a drawn widget's read-only text.
#include "support/NamedAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <algorithm>

namespace NamedAccessible {
namespace {

// What the toolkit's own list interface offers (the entry as value, the popup's list as the one
// child, opening it as the action), with the caption the window gave it as the name.
class Combo : public QAccessibleWidget {
public:
  explicit Combo(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->accessibleName();
    if (t == QAccessible::Value) return combo()->currentText();
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
      return combo()->currentText();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return combo()->view() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view())
                                         : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == combo()->view() ? 0 : -1;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    const bool open = combo()->view() && combo()->view()->isVisible();
    s.expanded = open;
    s.collapsed = !open;
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (!widget()->isEnabled()) return;
    if (action == showMenuAction() || action == pressAction()) {
      if (combo()->view() && combo()->view()->isVisible()) combo()->hidePopup();
      else combo()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType()) return nullptr;
  auto* c = static_cast<QComboBox*>(object);
  // An editable list shows what is typed: the toolkit's own interface serves it.
  if (c->accessibleName().isEmpty() || c->isEditable()) return nullptr;
  return new Combo(c);
}

}  // namespace

void Install() {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

DrawnText::DrawnText(QWidget* w, QAccessible::Role role, std::function<QString()> shown)
    : QAccessibleWidget(w, role), shown_(std::move(shown)) {}

void* DrawnText::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

QString DrawnText::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return shown_();
  return QAccessibleWidget::text(t);
}

QString DrawnText::text(int start, int end) const {
  const QString s = shown_();
  start = std::clamp(start, 0, int(s.size()));
  end = end < 0 ? int(s.size()) : std::clamp(end, start, int(s.size()));
  return s.mid(start, end - start);
}

int DrawnText::characterCount() const { return int(shown_().size()); }

QString DrawnText::attributes(int offset, int* start, int* end) const {
  *start = *end = offset;
  return QString();
}

QRect DrawnText::characterRect(int offset) const {
  if (offset < 0 || offset >= characterCount()) return QRect();
  return QRect(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
}

int DrawnText::offsetAtPoint(const QPoint& global) const {
  const QPoint p = widget()->mapFromGlobal(global);
  return widget()->rect().contains(p) && characterCount() > 0 ? 0 : -1;
}

}  // namespace NamedAccessible
