// KVP4Res: the library's byte-wise text helpers, the chooser's filter texts and the system's
// name (no window needed).
#include "support/KVP4Res.h"

#include "support/ApiLib.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace KVP4Res {

QString GetOsInfo() { return QSysInfo::prettyProductName(); }

int32_t LenB_ASCII(const QByteArray& sjis) { return int32_t(sjis.size()); }
int32_t LenB_ASCII(const QString& text) { return LenB_ASCII(ApiLib::ToSjis(text)); }

QByteArray MidB_ASCII(const QByteArray& sjis, int32_t start, int32_t length) {
  if (start < 1 || length <= 0 || start > sjis.size()) return QByteArray();
  return sjis.mid(start - 1, length);
}

QString MidB_ASCII(const QString& text, int32_t start, int32_t length) {
  return ApiLib::FromSjis(MidB_ASCII(ApiLib::ToSjis(text), start, length));
}

QList<QPair<QString, QString>> ParseFilter(const QString& filter) {
  QList<QPair<QString, QString>> pairs;
  const QStringList items = filter.split(QChar(u'\0'));
  for (int i = 0; i + 1 < items.size(); i += 2) {
    if (items[i].isEmpty()) break;  // the list ends with a further NUL
    pairs.append({items[i], items[i + 1]});
  }
  return pairs;
}

QStringList NameFilters(const QString& filter) {
  QStringList out;
  for (const auto& [desc, pattern] : ParseFilter(filter)) {
    // The chooser filters by the space-separated list in the label's last parentheses.
    const QString spaced =
        pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    const QString label = desc.trimmed();
    // A label that already names its patterns ("Waveサウンド(*.wav)") keeps its own words;
    // only the list inside is put the way the chooser reads it.
    const qsizetype open = label.lastIndexOf(QLatin1Char('('));
    if (label.endsWith(QLatin1Char(')')) && open >= 0) {
      const QString inside = label.mid(open + 1, label.size() - open - 2);
      static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
      const QString named =
          inside.split(separators, Qt::SkipEmptyParts).join(QLatin1Char(' '));
      if (named.compare(spaced, Qt::CaseInsensitive) == 0) {
        out << label.left(open + 1) + spaced + QLatin1Char(')');
        continue;
      }
    }
    out << QStringLiteral("%1 (%2)").arg(label, spaced);
  }
  return out;
}

}  // namespace KVP4Res
