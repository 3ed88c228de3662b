// Barcode: NW-7 and ITF tables. Each pattern lists its elements, 1 = wide.
#include "plugin/Barcode.h"

#include <numeric>

namespace Barcode {

namespace {

// Seven elements (bar space bar space bar space bar) per NW-7 character.
const char* Nw7Pattern(QChar c) {
  switch (c.toUpper().unicode()) {
    case u'0': return "0000011";
    case u'1': return "0000110";
    case u'2': return "0001001";
    case u'3': return "1100000";
    case u'4': return "0010010";
    case u'5': return "1000010";
    case u'6': return "0100001";
    case u'7': return "0100100";
    case u'8': return "0110000";
    case u'9': return "1001000";
    case u'-': return "0001100";
    case u'$': return "0011000";
    case u':': return "1000101";
    case u'/': return "1010001";
    case u'.': return "1010100";
    case u'+': return "0010101";
    case u'A': return "0011010";
    case u'B': return "0101001";
    case u'C': return "0001011";
    case u'D': return "0001110";
    default: return nullptr;
  }
}

bool IsStartStop(QChar c) {
  const char16_t u = c.toUpper().unicode();
  return u >= u'A' && u <= u'D';
}

// Five elements per ITF digit; pairs interleave the first digit's bars with the second's spaces.
const char* ItfPattern(int digit) {
  static const char* const table[10] = {"00110", "10001", "01001", "11000", "00101",
                                        "10100", "01100", "00011", "10010", "01010"};
  return table[digit];
}

// The data as coded: its own start and stop, or framed in A ... A when it has none.
QString Nw7Framed(const QString& data) {
  const bool framed = data.size() >= 2 && IsStartStop(data.front()) && IsStartStop(data.back());
  return framed ? data : QStringLiteral("A") + data + QStringLiteral("A");
}

}  // namespace

QString Nw7Refusal(const QString& data) {
  if (data.isEmpty()) return QStringLiteral("バーコードのデータが空です");
  for (QChar c : data)
    if (!Nw7Pattern(c))
      return QStringLiteral("「%1」は NW-7 で表せない文字です（使えるのは 0-9 - $ : / . + と、"
                            "最初と最後のスタート／ストップ文字 A～D）")
          .arg(c);
  const QString text = Nw7Framed(data);
  for (qsizetype i = 1; i + 1 < text.size(); ++i)
    if (IsStartStop(text[i]))
      return QStringLiteral("NW-7 のスタート／ストップ文字 (A～D) はデータの最初と最後に対で置くか、"
                            "どちらにも置かないでください");
  return QString();
}

QString ItfRefusal(const QString& data) {
  if (data.isEmpty()) return QStringLiteral("バーコードのデータが空です");
  for (QChar c : data)
    if (c < u'0' || c > u'9')
      return QStringLiteral("「%1」は ITF で表せない文字です（ITF は数字だけです）").arg(c);
  return QString();
}

std::optional<Elements> EncodeNW7(const QString& data, int ratio) {
  if (ratio < 2 || !Nw7Refusal(data).isEmpty()) return std::nullopt;
  const QString text = Nw7Framed(data);
  Elements out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char* p = Nw7Pattern(text[i]);
    if (i > 0) out.push_back(1);  // the narrow gap between characters
    for (int k = 0; k < 7; ++k) out.push_back(p[k] == '1' ? ratio : 1);
  }
  return out;
}

std::optional<Elements> EncodeITF(const QString& data, int ratio) {
  if (ratio < 2 || !ItfRefusal(data).isEmpty()) return std::nullopt;
  const QString digits = data.size() % 2 ? QStringLiteral("0") + data : data;
  Elements out = {1, 1, 1, 1};  // start: narrow bar, space, bar, space
  for (qsizetype i = 0; i < digits.size(); i += 2) {
    const char* bars = ItfPattern(digits[i].unicode() - u'0');
    const char* spaces = ItfPattern(digits[i + 1].unicode() - u'0');
    for (int k = 0; k < 5; ++k) {
      out.push_back(bars[k] == '1' ? ratio : 1);
      out.push_back(spaces[k] == '1' ? ratio : 1);
    }
  }
  out.insert(out.end(), {ratio, 1, 1});  // stop: wide bar, narrow space, narrow bar
  return out;
}

int TotalUnits(const Elements& e) { return std::accumulate(e.begin(), e.end(), 0); }

}  // namespace Barcode
