// Problem: the wording of where a problem is and of a list of them.
#include "support/Problem.h"

#include <QFileInfo>

QString Problem::where() const {
  QString w;
  if (!file.isEmpty()) w = QFileInfo(file).fileName();
  if (line > 0) w += (w.isEmpty() ? QString() : QStringLiteral(" の ")) + QStringLiteral("%1 行目").arg(line);
  if (!field.isEmpty()) w += QStringLiteral("（%1）").arg(field);
  return w;
}

QString Problem::text() const {
  const QString w = where();
  return w.isEmpty() ? what : w + QStringLiteral(": ") + what;
}

bool Problems::hasError() const { return firstError() != nullptr; }

const Problem* Problems::firstError() const {
  for (const Problem& p : list_)
    if (p.isError()) return &p;
  return nullptr;
}

QString Problems::text(int limit) const {
  QStringList lines;
  int shown = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Problem& p : list_) {
      if (p.isError() != (pass == 0)) continue;
      if (shown < limit) lines << p.text();
      ++shown;
    }
  }
  if (shown > limit) lines << QStringLiteral("ほか %1 件").arg(shown - limit);
  return lines.join(QLatin1Char('\n'));
}
