// TapeFile: the reader of announcement data, tolerant of what spreadsheets and editors write.
#include "sound/TapeFile.h"

#include "support/ApiLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

}  // namespace

TapeFileResult ParseTape(const QByteArray& sjis) {
  TapeFileResult result;
  QString text = ApiLib::FromSjis(sjis);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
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
  const QString exact = dir + name;
  if (QFileInfo(exact).isFile()) return exact;
  const QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
  const QStringList files = d.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& f : files)
    if (f.compare(name, Qt::CaseInsensitive) == 0) return dir + f;
  return QString();
}

TapeFileResult ReadTapeFile(const QString& path) {
  TapeFileResult result;
  QFile f(path);
  // An announcement list is a few kilobytes; anything huge is not one.
  constexpr qint64 kMaxBytes = 8 << 20;
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    result.error = QStringLiteral("missing");
    return result;
  }
  if (f.size() > kMaxBytes) {
    result.error = QStringLiteral("too large");
    return result;
  }
  return ParseTape(f.readAll());
}

}  // namespace sound
