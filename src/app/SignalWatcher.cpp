// SignalWatcher: a self-pipe. The handler only writes the signal's number into a pipe (all a
// handler may safely do); the event loop reads it and emits. A pipe rather than signalfd: signalfd
// needs the signals blocked in every thread, and the audio and speech libraries start threads of
// their own that would still take them.
#include "app/SignalWatcher.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};
// One flag a signal number: set by the handler, cleared when the event loop has read it.
std::atomic<bool> pending[NSIG];
std::atomic<bool> watching{false};

void onSignal(int signalNumber) {
  const int savedErrno = errno;
  if (signalNumber > 0 && signalNumber < NSIG && pending[signalNumber].exchange(true)) {
    // The first one has not been taken yet: the event loop is not running. Die as told.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
  }
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

SignalWatcher::SignalWatcher(QObject* parent) : SignalWatcher({SIGTERM, SIGINT, SIGHUP}, parent) {}

SignalWatcher::SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
  if (watching.exchange(true)) return;
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    watching = false;
    return;
  }
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::drain);
  for (int number : signalNumbers) {
    if (number <= 0 || number >= NSIG) continue;
    pending[number] = false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the program's reads and waits know nothing of this.
    action.sa_flags = SA_RESTART;
    struct sigaction previous = {};
    if (::sigaction(number, &action, &previous) == 0) saved_.emplace_back(number, previous);
  }
}

SignalWatcher::~SignalWatcher() {
  if (!notifier_) return;
  for (const auto& [number, previous] : saved_) ::sigaction(number, &previous, nullptr);
  saved_.clear();
  delete notifier_;
  notifier_ = nullptr;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
  watching = false;
}

void SignalWatcher::drain() {
  unsigned char buffer[64];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const int number = buffer[i];
      if (number > 0 && number < NSIG) pending[number] = false;
      emit terminationRequested(number);
    }
  }
}
