// TapeFile: the reader of announcement data, tolerant of what spreadsheets and editors write.
#include "sound/TapeFile.h"

#include "support/ApiLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <limits>

namespace sound {

namespace {

bool isSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Splits the text into rows of fields. Quoted fields keep everything up to the closing
// quote; "" inside one is a quote.
QList<QStringList> splitRows(const QString& text) {
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool blankRow = true;
  int i = 0;
  const int n = int(text.size());
  auto endRow = [&] {
    if (!blankRow) {
      row << field;
      rows << row;
    }
    row.clear();
    field.clear();
    blankRow = true;
  };
  while (i < n) {
    // One field.
    while (i < n && isSpace(text[i])) ++i;
    field.clear();
    if (i < n && text[i] == QLatin1Char('"')) {
      blankRow = false;
      ++i;
      while (i < n) {
        if (text[i] == QLatin1Char('"')) {
          if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
            field += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      // Anything between the closing quote and the separator is dropped.
      while (i < n && text[i] != QLatin1Char(',') && !isLineEnd(text[i])) ++i;
    } else {
      while (i < n && text[i] != QLatin1Char(',') && !isLineEnd(text[i])) field += text[i++];
      while (!field.isEmpty() && isSpace(field.back())) field.chop(1);
      if (!field.isEmpty()) blankRow = false;
    }
    if (i >= n) break;
    if (text[i] == QLatin1Char(',')) {
      blankRow = false;
      row << field;
      ++i;
      continue;
    }
    // A line end: CR LF, LF or a lone CR.
    if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
    ++i;
    endRow();
  }
  endRow();
  return rows;
}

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

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool decodesAsUtf8(const QByteArray& bytes, QString& text) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  text = decoder.decode(bytes);
  return !decoder.hasError();
}

// Every byte sequence is a character of code page 932.
bool validSjis(const QByteArray& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == iconv_t(-1)) return false;
  char* src = const_cast<char*>(bytes.constData());
  size_t left = size_t(bytes.size());
  bool ok = true;
  char buf[4096];
  while (left > 0 && ok) {
    char* dst = buf;
    size_t room = sizeof buf;
    if (iconv(cd, &src, &left, &dst, &room) == size_t(-1) && errno != E2BIG) ok = false;
  }
  iconv_close(cd);
  return ok;
}

// Bytes of Shift-JIS text are now and then valid UTF-8 by chance (half-width katakana pairs
// make Latin letters: "ﾃｽ" is "Ã½"); announcement text in UTF-8 holds no such letters.
bool readsAsSjisRather(const QByteArray& bytes, const QString& utf8) {
  const bool foreignLetters = std::any_of(utf8.begin(), utf8.end(), [](QChar c) {
    return c.unicode() >= 0x80 && c.unicode() < 0x800;
  });
  // Kana or kanji in the UTF-8 reading settle it: Shift-JIS bytes never make those by chance.
  const bool japanese = std::any_of(utf8.begin(), utf8.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
           (u >= 0xFF61 && u <= 0xFF9F);
  });
  return foreignLetters && !japanese && validSjis(bytes);
}

}  // namespace

QString DecodeTapeText(const QByteArray& bytes) {
  QString text;
  if (bytes.startsWith(kUtf8Bom)) {
    decodesAsUtf8(bytes.mid(kUtf8Bom.size()), text);
    return text;
  }
  if (decodesAsUtf8(bytes, text) && !readsAsSjisRather(bytes, text)) return text;
  return ApiLib::FromSjis(bytes);
}

TapeFileResult ParseTape(const QByteArray& bytes) {
  TapeFileResult result;
  const QString text = DecodeTapeText(bytes);
  const QList<QStringList> rows = splitRows(text);
  if (rows.isEmpty()) {
    result.error = QStringLiteral("no entries");
    return result;
  }
  for (int r = 0; r < rows.size(); ++r) {
    const QStringList& f = rows[r];
    TapeEntry e;
    e.Text = f.value(0);
    if (!parseFlag(f.value(1), e.LinkFlag) || !parseFlag(f.value(2), e.SoundFlag)) {
      result.error = QStringLiteral("entry %1: a flag is not a number").arg(r + 1);
      result.entries.clear();
      return result;
    }
    result.entries << e;
  }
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
    return result;
  }
  // Opened without waiting, so a FIFO in the file's place cannot hold the route setting; then
  // only a regular file is read, and never past the bound (a link to a device has no end).
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    result.error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    return result;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.error = QStringLiteral("%1 is not a regular file").arg(path);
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
    return result;
  }
  return ParseTape(bytes);
}

}  // namespace sound
