// TapeFile: the reader of announcement data, tolerant of what spreadsheets and editors write.
#include "sound/TapeFile.h"

#include "support/ApiLib.h"
#include "support/CsvReader.h"
#include "support/RegularFile.h"
#include "support/TextDecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <limits>

namespace sound {

namespace {

// A flag is a 16-bit integer; a number with a fraction rounds to the nearest even, as the
// board's own reader did. Empty is 0.
bool parseFlag(const QString& raw, int16_t& out) {
  const QString t = raw.trimmed();
  if (t.isEmpty()) {
    out = 0;
    return true;
  }
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  const double r = std::nearbyint(v);
  if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max())
    return false;
  out = int16_t(r);
  return true;
}

}  // namespace

QString DecodeTapeText(const QByteArray& bytes) { return TextDecoder::Decode(bytes).text; }

TapeFileResult ParseTape(const QByteArray& bytes) {
  TapeFileResult result;
  auto refuse = [&](const QString& developer, Problem problem) {
    result.error = developer;
    result.problems.add(std::move(problem));
    result.entries.clear();
    return result;
  };
  if (TextDecoder::LooksUtf16(bytes))
    return refuse(QStringLiteral("UTF-16 text"), Problem::error(TextDecoder::Utf16Refusal(TextDecoder::Kind::Text)));
  // The encoding is the whole file's; the split runs on its bytes and each field is decoded.
  const TextEncoding encoding = TextDecoder::Detect(bytes);
  CsvOptions options;
  options.afterQuote = CsvOptions::AfterQuote::Drop;
  options.refuseUnclosedQuote = false;
  options.maxFields = 3;
  options.maxRecordBytes = std::max<qint64>(bytes.size(), 1);  // bounded by the file's bound
  CsvReader reader(bytes, options);
  auto text = [&](int i) {
    QString out;
    TextDecoder::DecodeAs(reader.bytes(i), encoding, out);
    return out;
  };
  while (reader.next()) {
    TapeEntry e;
    e.Text = text(0);
    const bool link = parseFlag(text(1), e.LinkFlag);
    if (!link || !parseFlag(text(2), e.SoundFlag))
      return refuse(QStringLiteral("entry %1 (line %2): a flag is not a number").arg(reader.records()).arg(reader.line()),
                    Problem::error(QStringLiteral("フラグが -32768 から 32767 の数ではありません"), {}, int(reader.line()),
                                   link ? QStringLiteral("3列目") : QStringLiteral("2列目")));
    result.entries << e;
  }
  if (reader.failed())
    return refuse(reader.errorText(), Problem::error(reader.errorText(), {}, int(reader.errorLine())));
  if (result.entries.isEmpty())
    return refuse(QStringLiteral("no entries"), Problem::error(QStringLiteral("放送データがありません")));
  result.ok = true;
  return result;
}

QByteArray WriteTape(const QList<TapeEntry>& entries) {
  QString text;
  for (const TapeEntry& e : entries) {
    QString t = e.Text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    text += QLatin1Char('"') + t + QStringLiteral("\",%1,%2\r\n").arg(e.LinkFlag).arg(e.SoundFlag);
  }
  return ApiLib::ToSjis(text);
}

QString FindTapeFile(const QString& folder, const QString& routeFileName) {
  QString dir = folder;
  // A folder set on Windows ends with a backslash.
  if (dir.endsWith(QLatin1Char('\\'))) dir.chop(1);
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  const QString name = routeFileName + QStringLiteral("tp.csv");
  if (name.contains(QLatin1Char('/'))) return QString();  // a route number names no folder
  // Only a regular file after its links counts: the listing names links to anything.
  const QString exact = dir + name;
  if (QFileInfo(exact).isFile()) return exact;
  const QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
  const QStringList files = d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& f : files)
    if (f.compare(name, Qt::CaseInsensitive) == 0 && QFileInfo(dir + f).isFile()) return dir + f;
  return QString();
}

TapeFileResult ReadTapeFile(const QString& path) {
  TapeFileResult result;
  // An announcement list is a few kilobytes; anything huge is not one.
  constexpr qint64 kMaxBytes = 8 << 20;
  if (path.isEmpty()) {
    result.error = QStringLiteral("no announcement file");
    result.problems.add(Problem::error(QStringLiteral("放送データのファイルがありません")));
    return result;
  }
  // Opened without waiting, so a FIFO in the file's place cannot hold the route setting; then
  // only a regular file is read, and never past the bound (a link to a device has no end).
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    result.error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(strerror(e)));
    result.problems.add(Problem::error(QStringLiteral("開けません: %1").arg(ApiLib::SystemErrorText(e)), path));
    return result;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.error = QStringLiteral("%1 is not a regular file").arg(path);
    result.problems.add(Problem::error(QStringLiteral("普通のファイルではありません"), path));
    return result;
  }
  QByteArray bytes;
  bool tooLarge = st.st_size > kMaxBytes;
  char buf[65536];
  while (!tooLarge) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    bytes.append(buf, qsizetype(n));
    tooLarge = bytes.size() > kMaxBytes;
  }
  ::close(fd);
  if (tooLarge) {
    result.error = QStringLiteral("%1 is larger than an announcement file can be (8 MB)").arg(path);
    result.problems.add(Problem::error(QStringLiteral("大きすぎます (放送データは 8 MB まで)"), path));
    return result;
  }
  result = ParseTape(bytes);
  result.problems.setFile(path);
  return result;
}

}  // namespace sound
