// DegitModel: zero handling, fill, shift and clamps of a segment-digit cell.
#include "controls/DegitModel.h"

#include <cmath>

std::optional<double> DegitValue::numeric() const {
  if (isNumber()) return double(number());
  const QString t = text().trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  double d = t.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

QString DegitValue::toText() const {
  return isNumber() ? QString::number(number()) : text();
}

DegitSizeClass SizeClassOf(int16_t degitSize) {
  switch (degitSize) {
    case 1: return {255, 390, 24};
    case 2: return {285, 435, 27};
    case 3: return {165, 225, 14};
    default: return {195, 300, 18};
  }
}

namespace {

bool isEmptyText(const DegitValue& v) { return v.isText() && v.text().isEmpty(); }

bool equalsNumber(const DegitValue& v, double n) {
  auto num = v.numeric();
  return num && *num == n;
}

}  // namespace

QString DegitShownText(const DegitValue& input, int16_t zeroMode, int16_t fillZero,
                       int16_t shift, int16_t keta) {
  DegitValue v = input;
  switch (zeroMode) {
    case 0:
      if (equalsNumber(v, 0) || isEmptyText(v)) v = QString();
      break;
    case 1:
      if (equalsNumber(v, 0) || isEmptyText(v)) v = 0;
      break;
    case 2:
      if (equalsNumber(v, -1)) v = 0;
      else if (equalsNumber(v, 0)) v = QString();
      break;
    case 3:
      if (equalsNumber(v, -1) || equalsNumber(v, 0) || isEmptyText(v)) v = 0;
      break;
    default:
      break;
  }

  QString text = v.toText();
  // A negative fill has no pattern to format with: it fills nothing.
  if (fillZero > 0) {
    if (auto num = v.numeric()) {
      const long long n = std::llround(*num);
      QString digits = QString::number(n < 0 ? -n : n).rightJustified(fillZero, QLatin1Char('0'));
      text = n < 0 ? QStringLiteral("-") + digits : digits;
    }
  }
  if (shift >= 1) text += QString(shift, QLatin1Char(' '));
  if (keta >= 0 && text.size() > keta) text = text.right(keta);
  return text;
}

namespace DegitClamp {
int16_t Keta(int16_t v) { return (v < 1 || v > 15) ? 4 : v; }
int16_t DegitSize(int16_t v) { return (v == 1 || v == 2 || v == 3) ? v : 0; }
int16_t FillZero(int16_t v, int16_t keta) { return v > keta ? keta : v; }
int16_t ZeroMode(int16_t v) { return v >= 4 ? 0 : v; }
int16_t Shift(int16_t v, int16_t keta) {
  if (v > keta - 1) v = int16_t(keta - 1);
  return v < 0 ? 0 : v;
}
}  // namespace DegitClamp
