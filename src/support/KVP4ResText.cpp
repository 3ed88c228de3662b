// KVP4Res: the library's byte-wise text helpers and the system's name (no window needed).
#include "support/KVP4Res.h"

#include "support/ApiLib.h"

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

}  // namespace KVP4Res
