// LongOption: how a long option of ours takes its value, the same for every group of options.
#pragma once

#include <QString>
#include <QStringList>

namespace LongOption {

// A flag takes no value: the message for "--name=VALUE", empty when none was given.
QString RefuseValue(const QString& name, bool hasValue);

// A valued option's value: the one after "=", else the next argument (moving i onto it). False
// with the message when the option is the last argument.
bool Take(const QString& name, bool hasValue, const QString& given, const QStringList& arguments, qsizetype& i,
          QString& value, QString& error);

}  // namespace LongOption
