// KeyRouter: turns key presses in the board's windows into the operator's actions. The owner
// installs it on the application, so a key works whichever of its windows is active, and
// gives it the windows to serve; keys in any other window (a dialog) go where they always go.
// It is an application event filter rather than a set of shortcuts because what a key does
// depends on the focus: a focused scroll bar keeps its arrows, Enter presses a focused button
// and elsewhere sets the route.
#pragma once

#include "input/KeyMap.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class KeyRouter : public QObject {
  Q_OBJECT
public:
  explicit KeyRouter(QObject* parent = nullptr);
  ~KeyRouter() override;

  void setMap(const KeyMap& map) { map_ = map; }
  const KeyMap& map() const { return map_; }

  // A window whose keys drive the board (the panel, the console).
  void addWindow(QWidget* window);
  // While this says so (a route setting's lamp test), keys do nothing, as clicks do nothing.
  void setBusy(std::function<bool()> busy) { busy_ = std::move(busy); }
  // What an action does; the owner wires it to the windows.
  void setHandler(std::function<void(KeyAction)> handler) { handler_ = std::move(handler); }

  // What the control holding the focus is, for the key decision.
  static FocusKind KindOf(const QWidget* focus);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool serves(const QWidget* w) const;

  KeyMap map_ = KeyMap::Defaults();
  QList<QPointer<QWidget>> windows_;
  std::function<bool()> busy_;
  std::function<void(KeyAction)> handler_;
};
