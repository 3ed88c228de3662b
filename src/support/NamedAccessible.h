// NamedAccessible: what screen readers and desktop tools read of controls whose name is not
// what they show: a drop-down list is named by its caption, not by the entry it holds (on
// Linux the toolkit gives a list's current entry as its name, so six lists of the options
// dialog were all called "1"), and a widget that draws its text (the strip's stop name) offers
// that text through the text interface, which AT-SPI carries and Orca reads.
#pragma once

#include <QAccessibleWidget>
#include <QString>
#include <functional>

namespace NamedAccessible {

// Installs the drop-down lists' interface for every QComboBox that has an accessible name
// (call it before the windows are built). Safe to call more than once.
void Install();

// A read-only text for a widget that draws it: static text, no caret, no selection.
class DrawnText : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  DrawnText(QWidget* w, QAccessible::Role role, std::function<QString()> shown);

  void* interface_cast(QAccessible::InterfaceType t) override;
  QString text(QAccessible::Text t) const override;

  QString text(int start, int end) const override;
  int characterCount() const override;
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& global) const override;

private:
  std::function<QString()> shown_;
};

}  // namespace NamedAccessible
