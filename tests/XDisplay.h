// A private X display for tests that reach the program the way a keyboard or a foot switch
// does: Xvfb on a free display number, its screen kept as an XWD file in the test's own folder
// (read back as an image), and xdotool to send real X key events.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

namespace testsupport {

class XDisplay {
public:
  // Starts Xvfb with its screen in `fbDir`; on failure display() is empty and whyNot() says why.
  explicit XDisplay(const QString& fbDir, QSize size = QSize(1280, 1024)) : fbDir_(fbDir) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
      why_ = QStringLiteral("Xvfb is not installed");
      return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
      why_ = QStringLiteral("xdotool is not installed");
      return;
    }
    // -displayfd: Xvfb picks a free display itself and writes its number when it is ready.
    server_.setProgram(xvfb);
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                          QStringLiteral("-fbdir"), fbDir_, QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    if (!server_.waitForStarted(5000)) {
      why_ = QStringLiteral("Xvfb did not start: ") + server_.errorString();
      return;
    }
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains('\n') && t.elapsed() < 15000 && server_.state() == QProcess::Running) {
      server_.waitForReadyRead(200);
      out += server_.readAllStandardOutput();
    }
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    if (!ok) {
      why_ = QStringLiteral("Xvfb gave no display: ") +
             QString::fromLocal8Bit(server_.readAllStandardError()).left(300);
      return;
    }
    display_ = QStringLiteral(":%1").arg(n);
  }
  ~XDisplay() {
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(3000)) server_.kill();
      server_.waitForFinished(1000);
    }
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  QString display() const { return display_; }
  QString whyNot() const { return why_; }

  // An environment for a program on this display.
  QProcessEnvironment environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const {
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
  }

  // Runs xdotool with these arguments; its standard output, trimmed.
  QString xdotool(const QStringList& args, int timeoutMs = 10000, int* exitCode = nullptr) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(timeoutMs);
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  }

  // The first window whose name is `name`, waiting up to `timeoutMs` for it to appear.
  QString waitForWindow(const QString& name, int timeoutMs = 20000) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), QLatin1Char('^') + name + QLatin1Char('$')});
      if (!ids.isEmpty()) return ids.section(QLatin1Char('\n'), 0, 0);
      QThread::msleep(100);
    }
    return QString();
  }

  // What the screen shows now, from Xvfb's XWD file; a null image when it cannot be read.
  QImage screen() const {
    QFile f(QDir(fbDir_).filePath(QStringLiteral("Xvfb_screen0")));
    if (!f.open(QIODevice::ReadOnly)) return QImage();
    const QByteArray b = f.readAll();
    auto u32 = [&b](qsizetype at) -> quint32 {
      if (at + 4 > b.size()) return 0;
      const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
      return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    };
    // The XWD header's fields are big-endian 32-bit words.
    const quint32 headerSize = u32(0), depth = u32(12), width = u32(16), height = u32(20);
    const quint32 byteOrder = u32(28), bpp = u32(44), bytesPerLine = u32(48), ncolors = u32(76);
    if (bpp != 32 || depth < 24 || width == 0 || height == 0 || width > 8192 || height > 8192)
      return QImage();
    const qsizetype start = qsizetype(headerSize) + qsizetype(ncolors) * 12;
    if (start + qsizetype(bytesPerLine) * height > b.size()) return QImage();
    QImage img(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uchar*>(b.constData() + start + qsizetype(y) * bytesPerLine);
      auto* out = reinterpret_cast<QRgb*>(img.scanLine(int(y)));
      for (quint32 x = 0; x < width; ++x) {
        const uchar* p = row + x * 4;
        const quint32 v = byteOrder == 0 ? (quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0])
                                         : (quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]);
        out[x] = 0xFF000000u | (v & 0x00FFFFFFu);  // 8-8-8 red, green, blue masks
      }
    }
    return img;
  }

private:
  QString fbDir_;
  QString display_;
  QString why_;
  QProcess server_;
};

}  // namespace testsupport
