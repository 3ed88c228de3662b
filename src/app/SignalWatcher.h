// SignalWatcher: turns SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, systemctl stop, a closed
// terminal) into a Qt signal on the user-interface thread, so the program can end as if the
// operator had quit, with its settings saved.
#pragma once

#include <QObject>
#include <csignal>
#include <initializer_list>
#include <utility>
#include <vector>

class QSocketNotifier;

class SignalWatcher : public QObject {
  Q_OBJECT
public:
  // Installs the handlers; the previous ones come back when the watcher goes. One watcher at a
  // time: a second one installs nothing and reports isActive() false.
  explicit SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
  SignalWatcher(QObject* parent = nullptr);
  ~SignalWatcher() override;

  bool isActive() const { return notifier_ != nullptr; }

signals:
  // Emitted from the event loop, once for each signal that arrived. A signal that arrives
  // while an earlier one still waits for the event loop (the program is stuck) ends the process
  // at once, with the signal's own default action.
  void terminationRequested(int signalNumber);

private:
  void drain();

  QSocketNotifier* notifier_ = nullptr;
  std::vector<std::pair<int, struct sigaction>> saved_;  // the handlers to give back
};
