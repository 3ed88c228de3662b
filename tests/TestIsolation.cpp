// The check after each test: what it looks at, and how it puts each thing back.
#include "TestIsolation.h"

#include "settings/mdlIniIo.h"
#include "sound/Mixer.h"
#include "support/ApiLib.h"
#include "support/KVP4Res.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QMap>
#include <QPalette>
#include <QSet>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace testsupport {
namespace {

// The files under a folder, each with what tells a rewrite.
using FileList = QMap<QString, QPair<qint64, QDateTime>>;

FileList filesUnder(const QString& root) {
  FileList files;
  if (root.isEmpty() || !QFileInfo(root).isDir()) return files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    files.insert(fi.absoluteFilePath(), {fi.size(), fi.lastModified()});
  }
  return files;
}

// The process signals whose handling the board and its tests change. Not SIGPIPE: Qt itself
// ignores it from the first program a QProcess starts, once for the process.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

struct SignalHandlers {
  struct sigaction actions[std::size(kSignals)] = {};
  SignalHandlers() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &actions[i]);
  }
  // The handler alone: the C library adds flags of its own to whatever a handler is set with.
  static bool same(const struct sigaction& a, const struct sigaction& b) {
    return a.sa_handler == b.sa_handler;
  }
};

// The programs this process started that still run (or are not yet reaped).
QSet<QString> childProcesses() {
  QSet<QString> children;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return children;
  while (dirent* t = readdir(tasks)) {
    if (t->d_name[0] == '.') continue;
    QFile f(QStringLiteral("/proc/self/task/%1/children").arg(QString::fromLatin1(t->d_name)));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& pid : f.readAll().split(' '))
      if (!pid.trimmed().isEmpty()) children.insert(QString::fromLatin1(pid.trimmed()));
  }
  closedir(tasks);
  return children;
}

QString commandOf(const QString& pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return pid;
  return pid + QLatin1Char(' ') + QString::fromLocal8Bit(f.readAll().replace('\0', ' ')).trimmed();
}

QString programPath() { return ApiLib::ProgramDir() + QLatin1Char('/') + ApiLib::ProgramBaseName(); }

// A seam that a test points at a stand-in: `current` is what it gives now, `reset` takes the
// stand-in away, and what it gives after that is its own. A stand-in still in place is left
// behind; the reset has already put the seam back.
template <typename T, typename Reset>
bool standInLeft(T* current, Reset reset, T* (*now)()) {
  reset();
  return current != now();
}

class IsolationCheck : public testing::EmptyTestEventListener {
public:
  void OnTestStart(const testing::TestInfo&) override {
    programPath_ = programPath();
    environment_ = QProcessEnvironment::systemEnvironment();
    currentDir_ = QDir::currentPath();
    testMode_ = QStandardPaths::isTestModeEnabled();
    home_ = QDir::homePath();
    programDir_ = ApiLib::ProgramDir();
    locale_ = QLocale().name();
    palette_ = QApplication::palette();
    font_ = QApplication::font();
    signals_ = SignalHandlers();
    children_ = childProcesses();
    homeFiles_ = filesUnder(home_);
    programFiles_ = filesUnder(programDir_);
  }

  void OnTestEnd(const testing::TestInfo&) override {
    QStringList left;
    checkSeams(left);
    checkProcess(left);
    checkWindows(left);
    checkEventLoop(left);
    checkSound(left);
    checkFiles(left, home_, homeFiles_, QStringLiteral("the home folder"));
    if (programDir_ != home_) checkFiles(left, programDir_, programFiles_, QStringLiteral("the program folder"));
    for (const QString& what : left) ADD_FAILURE() << "the test left behind " << what.toStdString();
  }

private:
  void checkSeams(QStringList& left) {
    if (standInLeft(&ApiLib::messageBoxService(), [] { ApiLib::setMessageBoxService(nullptr); },
                    +[] { return &ApiLib::messageBoxService(); }))
      left << QStringLiteral("its message boxes");
    if (standInLeft(&ApiLib::waiter(), [] { ApiLib::setWaiter(nullptr); },
                    +[] { return &ApiLib::waiter(); }))
      left << QStringLiteral("its waiter");
    if (standInLeft(&ApiLib::clock(), [] { ApiLib::setClock(nullptr); },
                    +[] { return &ApiLib::clock(); }))
      left << QStringLiteral("its clock");
    if (standInLeft(&KVP4Res::dialogs(), [] { KVP4Res::setDialogs(nullptr); },
                    +[] { return &KVP4Res::dialogs(); }))
      left << QStringLiteral("its dialogs");
    if (standInLeft(&mdlIniIo::fileWriter(), [] { mdlIniIo::SetFileWriter(nullptr); },
                    +[] { return &mdlIniIo::fileWriter(); }))
      left << QStringLiteral("its settings file writer");
    const QString configDir = mdlIniIo::ConfigDir();
    mdlIniIo::SetConfigDir(QString());
    if (configDir != mdlIniIo::ConfigDir())
      left << QStringLiteral("the configuration folder pointing at %1").arg(configDir);
    if (programPath() != programPath_) {
      left << QStringLiteral("the program path %1 (was %2)").arg(programPath(), programPath_);
      ApiLib::SetProgramPath(programPath_);
    }
  }

  void checkProcess(QStringList& left) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment != environment_) {
      QStringList changed;
      for (const QString& name : environment.keys())
        if (environment.value(name) != environment_.value(name, QStringLiteral("\x01")))
          changed << name + QLatin1Char('=') + environment.value(name);
      for (const QString& name : environment_.keys())
        if (!environment.contains(name)) {
          changed << QStringLiteral("-") + name;
          qputenv(name.toLocal8Bit().constData(), environment_.value(name).toLocal8Bit());
        } else if (environment.value(name) != environment_.value(name)) {
          qputenv(name.toLocal8Bit().constData(), environment_.value(name).toLocal8Bit());
        }
      for (const QString& name : environment.keys())
        if (!environment_.contains(name)) qunsetenv(name.toLocal8Bit().constData());
      left << QStringLiteral("the environment changed: %1").arg(changed.join(QStringLiteral(", ")));
    }
    if (QDir::currentPath() != currentDir_) {
      left << QStringLiteral("the working folder %1").arg(QDir::currentPath());
      QDir::setCurrent(currentDir_);
    }
    if (QLocale().name() != locale_) {
      left << QStringLiteral("the default locale %1 (was %2)").arg(QLocale().name(), locale_);
      QLocale::setDefault(QLocale(locale_));
    }
    if (QApplication::palette() != palette_) {
      left << QStringLiteral("the application's palette changed");
      QApplication::setPalette(palette_);
    }
    if (QApplication::font() != font_) {
      left << QStringLiteral("the application's font %1").arg(QApplication::font().toString());
      QApplication::setFont(font_);
    }
    const SignalHandlers now;
    for (size_t i = 0; i < std::size(kSignals); ++i)
      if (!SignalHandlers::same(now.actions[i], signals_.actions[i])) {
        left << QStringLiteral("the handling of %1 changed").arg(QString::fromLocal8Bit(strsignal(kSignals[i])));
        sigaction(kSignals[i], &signals_.actions[i], nullptr);
      }
    for (const QString& pid : childProcesses())
      if (!children_.contains(pid)) left << QStringLiteral("a program still running: %1").arg(commandOf(pid));
    if (QStandardPaths::isTestModeEnabled() != testMode_) {
      left << QStringLiteral("the standard paths' test mode switched");
      QStandardPaths::setTestModeEnabled(testMode_);
    }
  }

  void checkWindows(QStringList& left) {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      left << QStringLiteral("a popup open (%1)").arg(popup->metaObject()->className());
      popup->close();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      left << QStringLiteral("a modal window open (%1)").arg(modal->metaObject()->className());
      modal->close();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      left << QStringLiteral("a window up (%1 \"%2\")").arg(w->metaObject()->className(), w->windowTitle());
      w->hide();
    }
  }

  // QCoreApplication::exit() outside the application's own loop ends every later event loop,
  // and with it every modal dialog, at once.
  void checkEventLoop(QStringList& left) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(1); });
    if (loop.exec() == 1) return;
    left << QStringLiteral("the event loop ended for good (QCoreApplication::exit)");
    // Only the application's own loop clears that; it starts and is left at once.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  void checkSound(QStringList& left) {
    // Only the tests look at the mix through the disk driver; the board's own device is the
    // dummy or a real one, and it may stay open from one test to the next as in the program.
    if (sound::AudioDriverName() == QLatin1String("disk")) {
      left << QStringLiteral("the sound device open on the disk driver");
      sound::CloseAudio();
    }
    for (int c = 0; c < sound::kMixerChannels; ++c)
      if (sound::Playing(c)) {
        left << QStringLiteral("a sound playing on mixer channel %1").arg(c);
        sound::Halt(c);
      }
  }

  void checkFiles(QStringList& left, const QString& root, const FileList& before, const QString& where) {
    const FileList after = filesUnder(root);
    for (auto it = after.begin(); it != after.end(); ++it) {
      const auto was = before.find(it.key());
      if (was == before.end()) {
        left << QStringLiteral("a new file in %1: %2").arg(where, it.key());
        QFile::remove(it.key());
      } else if (was.value() != it.value()) {
        left << QStringLiteral("a file rewritten in %1: %2").arg(where, it.key());
      }
    }
    for (auto it = before.begin(); it != before.end(); ++it)
      if (!after.contains(it.key())) left << QStringLiteral("a file removed from %1: %2").arg(where, it.key());
  }

  QString programPath_;
  QProcessEnvironment environment_;
  QString currentDir_;
  bool testMode_ = false;
  QString locale_;
  QPalette palette_;
  QFont font_;
  SignalHandlers signals_;
  QSet<QString> children_;
  QString home_, programDir_;
  FileList homeFiles_, programFiles_;
};

}  // namespace

void InstallIsolationCheck() {
  testing::UnitTest::GetInstance()->listeners().Append(new IsolationCheck);
}

}  // namespace testsupport
