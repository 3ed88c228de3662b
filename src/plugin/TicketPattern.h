// TicketPattern: the date and time patterns a ticket plug-in writes after {Date:...} and
// {Time:...}. Our own small language, so that a Japanese ticket prints Japanese whatever the
// machine's locale is, and nothing of another formatter's language (quotes, AM/PM, English
// names) can slip in.
//
//   date: yyyy yy  M MM  MMM MMMM (both "12月")  d dd  ddd ("木") dddd ("木曜日")
//   time: H HH  m mm  s ss
//
// Any other run of ASCII letters, and the quote, is refused; every other character (年, /, :,
// blanks) prints as it stands.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace Seiriken {

// Empty when the pattern is one of ours; otherwise the reason, in Japanese.
QString DatePatternProblem(const QString& pattern);
QString TimePatternProblem(const QString& pattern);

QString FormatDate(const QDate& date, const QString& pattern);
QString FormatTime(const QTime& time, const QString& pattern);

}  // namespace Seiriken
