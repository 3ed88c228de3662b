// The GTFS fuzz target's plain input: a feed's tables in one file, each after a line
// "@@ name.txt". Mutations then reach the table reader directly instead of breaking a zip's
// check sums first. The seeds test writes its seeds in this form too.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <algorithm>

namespace gtfsbundle {

inline QMap<QString, QByteArray> Split(const QByteArray& bytes) {
  QMap<QString, QByteArray> tables;
  QString name;
  qsizetype body = 0;
  qsizetype p = 0;
  const qsizetype n = bytes.size();
  while (p < n) {
    const qsizetype eol = bytes.indexOf('\n', p);
    const qsizetype lineEnd = eol < 0 ? n : eol;
    if (lineEnd - p >= 3 && bytes.at(p) == '@' && bytes.at(p + 1) == '@' && bytes.at(p + 2) == ' ') {
      if (!name.isEmpty()) tables[name] += bytes.mid(body, p - body);
      name = QString::fromUtf8(bytes.mid(p + 3, lineEnd - p - 3)).trimmed();
      body = std::min(lineEnd + 1, n);
    }
    p = lineEnd + 1;
  }
  if (!name.isEmpty()) tables[name] += bytes.mid(body);
  return tables;
}

inline QByteArray Join(const QMap<QString, QByteArray>& tables) {
  QByteArray out;
  for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
    out += "@@ " + it.key().toUtf8() + "\n" + *it;
    if (!it->endsWith('\n')) out += '\n';
  }
  return out;
}

}  // namespace gtfsbundle
