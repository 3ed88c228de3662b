// DisplaySettings: the display file's text, and reading it only from a regular file.
#include "settings/DisplaySettings.h"

#include "controls/Zoom.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kSection = "[display]";
const QByteArray kZoom = "zoom";
const QByteArray kFullScreen = "fullScreen";
const QByteArray kMonitor = "monitor";

// A monitor's name goes on one line: no line breaks or other control characters.
QString cleanName(QString name) {
  name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  return name.left(DisplaySettings::MaxMonitorName);
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

QString DisplaySettings::FilePath() {
  // Beside the voice settings (sound/Speech.cpp) in the user's configuration folder.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/K31/display.ini");
}

QByteArray DisplaySettings::Encode() const {
  QByteArray out = kSection + '\n';
  out += kZoom + '=' + QByteArray::number(ClampZoom(zoom)) + '\n';
  out += kFullScreen + '=' + (fullScreen ? "true" : "false") + '\n';
  out += kMonitor + '=' + cleanName(monitor).toUtf8() + '\n';
  return out;
}

DisplaySettings DisplaySettings::Decode(const QByteArray& bytes) {
  DisplaySettings d;
  for (QByteArray line : bytes.left(MaxFileBytes).split('\n')) {
    line = line.trimmed();
    const qsizetype eq = line.indexOf('=');
    if (line.isEmpty() || line.startsWith('[') || line.startsWith('#') || line.startsWith(';') ||
        eq <= 0)
      continue;
    const QByteArray key = line.left(eq).trimmed();
    const QByteArray value = line.mid(eq + 1).trimmed();
    if (key == kZoom) {
      bool ok = false;
      const int z = value.toInt(&ok);
      if (ok) d.zoom = ClampZoom(z);
    } else if (key == kFullScreen) {
      const QByteArray v = value.toLower();
      if (v == "true" || v == "1") d.fullScreen = true;
      else if (v == "false" || v == "0") d.fullScreen = false;
    } else if (key == kMonitor) {
      d.monitor = cleanName(QString::fromUtf8(value));
    }
  }
  return d;
}

DisplaySettings DisplaySettings::Load(QString* problem) { return Load(FilePath(), problem); }

DisplaySettings DisplaySettings::Load(const QString& path, QString* problem) {
  auto fail = [problem](const QString& why) {
    if (problem) *problem = why;
    return DisplaySettings{};
  };
  if (problem) problem->clear();
  const QFileInfo info(path);
  if (!info.exists()) return DisplaySettings{};
  // Asked after links: a pipe would hold the start in open(), a device would never end.
  if (!info.isFile()) return fail(QStringLiteral("通常のファイルではありません: %1").arg(path));
  // Opened without waiting and checked again, in case the name changed since the look.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errnoText());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(QStringLiteral("通常のファイルではありません: %1").arg(path));
  }
  if (st.st_size > MaxFileBytes) {
    ::close(fd);
    return fail(QStringLiteral("大きすぎます: %1").arg(path));
  }
  QByteArray bytes(qsizetype(MaxFileBytes), '\0');
  qsizetype got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const QString why = errnoText();
      ::close(fd);
      return fail(why);
    }
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  bytes.truncate(got);
  return Decode(bytes);
}

bool DisplaySettings::Save(QString* problem) const { return Save(FilePath(), problem); }

bool DisplaySettings::Save(const QString& path, QString* problem) const {
  if (problem) problem->clear();
  const QFileInfo info(path);
  // A pipe or device in the file's place is left alone: the save would replace or feed it.
  if (info.exists() && !info.isFile()) {
    if (problem) *problem = QStringLiteral("通常のファイルではありません: %1").arg(path);
    return false;
  }
  QDir().mkpath(info.absolutePath());
  QSaveFile out(path);
  const QByteArray bytes = Encode();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    if (problem) *problem = out.errorString();
    return false;
  }
  return true;
}
