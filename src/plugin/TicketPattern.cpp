// TicketPattern: runs of one letter are the tokens; the table of each kind says which run
// lengths mean what.
#include "plugin/TicketPattern.h"

#include <array>

namespace Seiriken {

namespace {

constexpr int kMaxPatternChars = 20;

const std::array<const char16_t*, 7> kDayNames = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};

bool asciiLetter(QChar c) { return c.unicode() < 0x80 && c.isLetter(); }

qsizetype runLength(const QString& p, qsizetype i) {
  qsizetype j = i;
  while (j < p.size() && p[j] == p[i]) ++j;
  return j - i;
}

QString run(QChar letter, qsizetype n) { return QString(n, letter); }

// Whether `letter` repeated n times is a token of this kind of pattern.
bool dateToken(QChar letter, qsizetype n) {
  switch (letter.unicode()) {
    case u'y': return n == 2 || n == 4;
    case u'M': return n >= 1 && n <= 4;
    case u'd': return n >= 1 && n <= 4;
    default: return false;
  }
}

bool timeToken(QChar letter, qsizetype n) {
  switch (letter.unicode()) {
    case u'H': case u'm': case u's': return n == 1 || n == 2;
    default: return false;
  }
}

template <class IsToken>
QString problem(const QString& p, IsToken isToken, const QString& what, const QString& tokens) {
  if (p.isEmpty()) return QStringLiteral("%1の書式が空です").arg(what);
  if (p.size() > kMaxPatternChars)
    return QStringLiteral("%1の書式「%2」が長すぎます（%3文字まで）").arg(what, p).arg(kMaxPatternChars);
  for (qsizetype i = 0; i < p.size();) {
    const QChar c = p[i];
    if (c == u'\'')
      return QStringLiteral("%1の書式「%2」に引用符(')は使えません").arg(what, p);
    if (!asciiLetter(c)) {
      ++i;
      continue;
    }
    const qsizetype n = runLength(p, i);
    if (!isToken(c, n))
      return QStringLiteral("%1の書式「%2」の「%3」は使えません（使えるのは %4）")
          .arg(what, p, run(c, n), tokens);
    i += n;
  }
  return QString();
}

}  // namespace

QString DatePatternProblem(const QString& pattern) {
  return problem(pattern, dateToken, QStringLiteral("日付"),
                 QStringLiteral("yyyy yy M MM MMM MMMM d dd ddd dddd"));
}

QString TimePatternProblem(const QString& pattern) {
  return problem(pattern, timeToken, QStringLiteral("時刻"), QStringLiteral("H HH m mm s ss"));
}

QString FormatDate(const QDate& date, const QString& pattern) {
  QString out;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    const qsizetype n = asciiLetter(c) ? runLength(pattern, i) : 1;
    if (!asciiLetter(c) || !dateToken(c, n)) {
      out += pattern.mid(i, n);
    } else if (c == u'y') {
      out += n == 4 ? QString::number(date.year()).rightJustified(4, u'0')
                    : QString::number(date.year() % 100).rightJustified(2, u'0');
    } else if (c == u'M') {
      if (n >= 3) out += QString::number(date.month()) + QStringLiteral("月");
      else out += QString::number(date.month()).rightJustified(int(n), u'0');
    } else {  // d
      const QString day = QString::fromUtf16(kDayNames[size_t(date.dayOfWeek() - 1)]);
      if (n == 4) out += day + QStringLiteral("曜日");
      else if (n == 3) out += day;
      else out += QString::number(date.day()).rightJustified(int(n), u'0');
    }
    i += n;
  }
  return out;
}

QString FormatTime(const QTime& time, const QString& pattern) {
  QString out;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    const qsizetype n = asciiLetter(c) ? runLength(pattern, i) : 1;
    if (!asciiLetter(c) || !timeToken(c, n)) {
      out += pattern.mid(i, n);
    } else {
      const int v = c == u'H' ? time.hour() : c == u'm' ? time.minute() : time.second();
      out += QString::number(v).rightJustified(int(n), u'0');
    }
    i += n;
  }
  return out;
}

}  // namespace Seiriken
