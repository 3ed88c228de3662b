// Running the built and installed programs as real processes, with an environment of the
// test's choosing, and an X server of their own where they need a display.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <memory>

namespace processsupport {

struct Ran {
  bool finished = false;
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QByteArray out, err;
  bool exitedWith(int code) const { return finished && status == QProcess::NormalExit && exitCode == code; }
  QString describe() const {
    return QStringLiteral("finished=%1 status=%2 code=%3\nstdout: %4\nstderr: %5")
        .arg(finished).arg(int(status)).arg(exitCode)
        .arg(QString::fromLocal8Bit(out), QString::fromLocal8Bit(err));
  }
};

// The test's own environment without any display, with HOME at `home` and no configuration
// folder of the user's.
inline QProcessEnvironment BareEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                           "RESOURCE_NAME", "SESSION_MANAGER", "XAUTHORITY"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  // In the sanitizer build the programs check their leaks at exit; the system libraries' own
  // are not ours to report.
  if (!env.contains(QStringLiteral("LSAN_OPTIONS")))
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=" K31_TEST_DATA "/lsan-system.supp:print_suppressions=0"));
  return env;
}

// The bare environment on Qt's offscreen platform: the board's windows open, on no display.
inline QProcessEnvironment OffscreenEnvironment(const QString& home) {
  QProcessEnvironment env = BareEnvironment(home);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

// Starts `program` in `workDir` with `env`, to be watched while it runs.
inline void Start(QProcess& p, const QString& program, const QStringList& args, const QProcessEnvironment& env,
                  const QString& workDir) {
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(workDir);
  p.start(program, args);
}

// `input` is the program's whole standard input.
inline Ran Run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
               int timeoutMs = 30000, const QString& workDir = QString(), const QByteArray& input = QByteArray()) {
  QProcess p;
  p.setProcessEnvironment(env);
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(program, args);
  Ran r;
  if (!p.waitForStarted(10000)) {
    r.err = p.errorString().toLocal8Bit();
    return r;
  }
  if (!input.isEmpty()) {
    p.write(input);
    p.waitForBytesWritten(timeoutMs);
  }
  p.closeWriteChannel();
  r.finished = p.waitForFinished(timeoutMs);
  if (!r.finished) {
    p.kill();
    p.waitForFinished(5000);
  }
  r.exitCode = p.exitCode();
  r.status = p.exitStatus();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// Whether the process has put its own handler on `signalNumber`.
inline bool Catches(qint64 pid, int signalNumber) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:"))
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
  return false;
}

// Until the board has started: it takes SIGTERM and SIGHUP once its windows are up and its
// settings read. False when it ended or did not get there in 15 s.
inline bool WaitUntilStarted(QProcess& p) {
  if (!p.waitForStarted(10000)) return false;
  for (int i = 0; i < 300; ++i) {
    if (p.state() != QProcess::Running) return false;
    if (Catches(p.processId(), SIGTERM) && Catches(p.processId(), SIGHUP)) return true;
    QThread::msleep(50);
  }
  return false;
}

// An Xvfb server on a display number it picks itself (-displayfd), for as long as the object
// lives. started() is false where Xvfb is missing or does not come up.
class Xvfb {
public:
  Xvfb() {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (exe.isEmpty()) return;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(exe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    if (!process_->waitForStarted(5000)) return;
    QByteArray number;
    for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
      process_->waitForReadyRead(100);
      number += process_->readAllStandardOutput();
      if (process_->state() != QProcess::Running) return;
    }
    if (number.trimmed().isEmpty()) return;
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  }
  ~Xvfb() {
    if (!process_) return;
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
      process_->kill();
      process_->waitForFinished(3000);
    }
  }
  bool started() const { return !display_.isEmpty(); }
  const QString& display() const { return display_; }

private:
  std::unique_ptr<QProcess> process_;
  QString display_;
};

}  // namespace processsupport
