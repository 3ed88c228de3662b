// LongOption: a flag refuses a value; a valued option reads "=VALUE" or the next argument.
#include "app/LongOption.h"

namespace LongOption {

QString RefuseValue(const QString& name, bool hasValue) {
  return hasValue ? QStringLiteral("オプション「--%1」に値は付けられません。").arg(name) : QString();
}

bool Take(const QString& name, bool hasValue, const QString& given, const QStringList& arguments, qsizetype& i,
          QString& value, QString& error) {
  if (hasValue) {
    value = given;
    return true;
  }
  if (i + 1 >= arguments.size()) {
    error = QStringLiteral("オプション「--%1」には値が必要です。").arg(name);
    return false;
  }
  value = arguments[++i];
  return true;
}

}  // namespace LongOption
