// XSession: Xvfb, the board's program, xdotool and the screenshots.
#include "XSession.h"

#include "XClose.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace xtest {

namespace {

void pause(int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

}  // namespace

XSession::XSession(const QList<QSize>& screens) {
  if (!dir_.isValid()) {
    why_ = QStringLiteral("no temporary folder");
    return;
  }
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
    why_ = QStringLiteral("Xvfb or xdotool is not installed (setup.sh installs both)");
    return;
  }
  for (const char* tool : {"K31_000", "k31_xshot", "k31_sample_settings"})
    if (!QFileInfo(buildFile(QString::fromLatin1(tool))).isExecutable()) {
      why_ = QStringLiteral("%1 is not built beside the tests").arg(QLatin1String(tool));
      return;
    }
  QDir().mkpath(programDir());
  QDir().mkpath(home());
  QDir().mkpath(tempPath(QStringLiteral("run")));
  QFile::setPermissions(tempPath(QStringLiteral("run")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The board keeps its settings beside itself: it runs from a copy in this folder, never
  // from the build folder.
  if (!QFile::copy(buildFile(QStringLiteral("K31_000")), programPath())) {
    why_ = QStringLiteral("could not copy the program");
    return;
  }
  // Xvfb picks a free display and writes its number to descriptor 3 once it accepts clients.
  const QString numberFile = tempPath(QStringLiteral("display-number"));
  QStringList args{QStringLiteral("-c"),
                   QStringLiteral("exec \"$0\" -displayfd 3 -nolisten tcp \"$@\" 3>\"$XSESSION_NUMBER\""),
                   xvfb};
  for (int i = 0; i < screens.size(); ++i)
    args << QStringLiteral("-screen") << QString::number(i)
         << QStringLiteral("%1x%2x24").arg(screens[i].width()).arg(screens[i].height());
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert(QStringLiteral("XSESSION_NUMBER"), numberFile);
  xvfb_.setProcessEnvironment(e);
  xvfb_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  xvfb_.start(QStringLiteral("/bin/sh"), args);
  if (!xvfb_.waitForStarted(5000)) {
    why_ = QStringLiteral("Xvfb did not start");
    return;
  }
  QDeadlineTimer until(15000);
  while (!until.hasExpired() && xvfb_.state() == QProcess::Running) {
    QFile f(numberFile);
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray line = f.readAll();
      bool ok = false;
      const int n = line.trimmed().toInt(&ok);
      if (ok && line.endsWith('\n')) {
        display_ = QStringLiteral(":%1").arg(n);
        return;
      }
    }
    QThread::msleep(20);
  }
  why_ = QStringLiteral("Xvfb did not come up");
}

XSession::~XSession() {
  if (board_ && board_->state() != QProcess::NotRunning) {
    board_->kill();
    board_->waitForFinished(3000);
  }
  if (xvfb_.state() != QProcess::NotRunning) {
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(3000)) {
      xvfb_.kill();
      xvfb_.waitForFinished(3000);
    }
  }
}

QString XSession::buildFile(const QString& name) const {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

QProcessEnvironment XSession::env(int screen) const {
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert(QStringLiteral("DISPLAY"), display(screen));
  e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  e.insert(QStringLiteral("HOME"), home());
  e.remove(QStringLiteral("XDG_CONFIG_HOME"));
  e.insert(QStringLiteral("XDG_RUNTIME_DIR"), tempPath(QStringLiteral("run")));
  e.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  e.remove(QStringLiteral("QT_SCALE_FACTOR"));
  // In a sanitizer build the window system's libraries (D-Bus, fontconfig) keep memory to the
  // end of a program: not the board's leaks, and they would turn every clean exit into 1.
  // Memory errors still end the program with an error.
  const QString asan = e.value(QStringLiteral("ASAN_OPTIONS"));
  e.insert(QStringLiteral("ASAN_OPTIONS"),
           asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
  return e;
}

int XSession::runTool(const QString& tool, const QStringList& args, const QString& cwd) {
  QProcess p;
  p.setProcessEnvironment(env());
  p.setWorkingDirectory(cwd);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(buildFile(tool), args);
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished(3000);
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool XSession::startBoard(const QString& cwd) {
  board_ = std::make_unique<QProcess>();
  board_->setProcessEnvironment(env());
  board_->setWorkingDirectory(cwd);
  board_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  board_->start(programPath(), {});
  return board_->waitForStarted(10000);
}

std::optional<int> XSession::waitBoardEnd(int ms) {
  if (!board_) return std::nullopt;
  QDeadlineTimer until(ms);
  while (!until.hasExpired() && board_->state() != QProcess::NotRunning) {
    board_->waitForFinished(50);
  }
  if (board_->state() != QProcess::NotRunning) return std::nullopt;
  return board_->exitStatus() == QProcess::NormalExit ? board_->exitCode() : -1;
}

QString XSession::xdo(const QStringList& args) {
  QProcess p;
  p.setProcessEnvironment(env());
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(1000);
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

qulonglong XSession::waitWindow(const QString& title, int ms) {
  QDeadlineTimer until(ms);
  const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
  do {
    const QStringList ids = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), pattern})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!ids.isEmpty()) return ids.last().toULongLong();
    pause(100);
  } while (!until.hasExpired());
  return 0;
}

XSession::Placement XSession::placement(qulonglong window) {
  // "Window 123\n  Position: 10,20 (screen: 0)\n  Geometry: 710x244\n"
  const QString out = xdo({QStringLiteral("getwindowgeometry"), QString::number(window)});
  Placement p;
  static const QRegularExpression pos(QStringLiteral("Position: (-?\\d+),(-?\\d+) \\(screen: (\\d+)\\)"));
  static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
  const auto a = pos.match(out), b = size.match(out);
  if (a.hasMatch() && b.hasMatch()) {
    p.geometry = QRect(a.captured(1).toInt(), a.captured(2).toInt(), b.captured(1).toInt(),
                       b.captured(2).toInt());
    p.screen = a.captured(3).toInt();
  }
  return p;
}

bool XSession::waitSize(qulonglong window, QSize size, int ms) {
  QDeadlineTimer until(ms);
  do {
    if (placement(window).geometry.size() == size) return true;
    pause(50);
  } while (!until.hasExpired());
  return false;
}

void XSession::focus(qulonglong window) {
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
  pause(150);
}

void XSession::key(const QString& keys) {
  QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
  args += keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  xdo(args);
  pause(250);
}

void XSession::click(int screen, QPoint at, int button) {
  xdo({QStringLiteral("mousemove"), QStringLiteral("--screen"), QString::number(screen),
       QString::number(at.x()), QString::number(at.y())});
  pause(80);
  xdo({QStringLiteral("click"), QString::number(button)});
  pause(200);
}

bool XSession::close(qulonglong window) { return SendWindowClose(display(0), window); }

QImage XSession::shot(int screen) {
  const QString file = tempPath(QStringLiteral("shot-%1.png").arg(screen));
  QFile::remove(file);
  QProcess p;
  p.setProcessEnvironment(env(screen));
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(buildFile(QStringLiteral("k31_xshot")), {file});
  if (!p.waitForFinished(15000)) {
    p.kill();
    p.waitForFinished(1000);
    return {};
  }
  return QImage(file).convertToFormat(QImage::Format_RGB32);
}

}  // namespace xtest
