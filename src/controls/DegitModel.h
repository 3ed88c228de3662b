// DegitModel: the rules of one segment-digit cell: its properties with their clamps, and the
// text that a value shows under the cell's zero handling, zero fill and shift.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

// What a cell is given: a number, or a text (a route number keeps its leading zeros).
class DegitValue {
public:
  DegitValue() : v_(int64_t(0)) {}
  DegitValue(int n) : v_(int64_t(n)) {}
  DegitValue(int64_t n) : v_(n) {}
  DegitValue(const QString& s) : v_(s) {}
  DegitValue(const char* s) : v_(QString::fromUtf8(s)) {}

  bool isNumber() const { return std::holds_alternative<int64_t>(v_); }
  bool isText() const { return !isNumber(); }
  int64_t number() const { return isNumber() ? std::get<int64_t>(v_) : 0; }
  QString text() const { return isText() ? std::get<QString>(v_) : QString(); }
  // The number a value reads as: itself, or a text such as " 12" or "-1". Empty otherwise.
  std::optional<double> numeric() const;
  // The value written out as the board writes a number (120, -1) or the text itself.
  QString toText() const;

  bool operator==(const DegitValue& o) const { return v_ == o.v_; }

private:
  std::variant<int64_t, QString> v_;
};

struct DegitSizeClass {
  int digitWidthTwips;
  int heightTwips;
  int fontPoints;
};
DegitSizeClass SizeClassOf(int16_t degitSize);

// The shown text for a value: zero handling, zero fill, shift, and the right-most `keta`
// characters. A space lights nothing.
QString DegitShownText(const DegitValue& value, int16_t zeroMode, int16_t fillZero,
                       int16_t shift, int16_t keta);

// Setter clamps, kept apart so the settings dialog and the tests use the same rules.
namespace DegitClamp {
int16_t Keta(int16_t v);
int16_t DegitSize(int16_t v);
int16_t FillZero(int16_t v, int16_t keta);
int16_t ZeroMode(int16_t v);
int16_t Shift(int16_t v, int16_t keta);
}  // namespace DegitClamp
