// FareCsv: reading, checking and writing the fare table as CSV.
#include "route/FareCsv.h"

#include "support/ApiLib.h"

#include <QStringDecoder>

#include <algorithm>
#include <functional>

namespace FareCsv {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
const QString kHeading = QStringLiteral("停留所名");

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF), checked in place:
// a table of tens of megabytes is not copied into a string just to be told apart.
bool validUtf8(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

bool decodeField(const QByteArray& raw, Encoding enc, QString& out) {
  if (enc == Encoding::Utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder.decode(raw);
    return !decoder.hasError();
  }
  out = ApiLib::FromSjis(raw);
  // The codec puts a middle dot where a byte sequence is no Shift-JIS: any dot beyond the real
  // ones (0x81 0x45) in the bytes is such a place.
  int genuine = 0;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const auto b = uint8_t(raw[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead && i + 1 < raw.size()) {
      if (b == 0x81 && uint8_t(raw[i + 1]) == 0x45) ++genuine;
      ++i;
    }
  }
  return out.count(QChar(0x30FB)) == genuine;
}

// The table arrives a row at a time. The quote, the separators and line ends are single bytes
// below 0x40 in both encodings (no Shift-JIS trail byte takes those values), so the split runs
// on the bytes and each field is decoded afterwards. Only the fields a record can hold are
// kept; of the fields beyond them the row remembers only where the first one with text stands,
// so a row of millions of separators costs no more memory than a short one.
struct RawRow {
  int line = 0;
  std::vector<QByteArray> fields;  // at most DataIo::kRecordFields
  int fieldCount = 0;              // every field of the row, kept or not
  int firstExtraWithText = 0;      // 1-based field beyond the kept ones with text, 0 for none
};

bool textAfterTrim(const QByteArray& raw, Encoding enc, QString* decoded, bool* decodes) {
  if (raw.trimmed().isEmpty()) return false;
  QString text;
  *decodes = decodeField(raw, enc, text);
  if (decoded) *decoded = text;
  return !*decodes || !text.trimmed().isEmpty();
}

using RowHandler = std::function<bool(RawRow&, CsvError&)>;

bool splitRows(QByteArrayView bytes, char separator, Encoding enc, const RowHandler& onRow,
               CsvError& error) {
  int line = 1;
  int rowLine = 1;
  RawRow row;
  QByteArray field;
  bool inQuotes = false;
  bool quoted = false;
  bool any = false;
  auto endField = [&]() -> bool {
    ++row.fieldCount;
    if (row.fields.size() < size_t(DataIo::kRecordFields)) {
      row.fields.push_back(field);
    } else if (row.firstExtraWithText == 0) {
      bool decodes = true;
      if (textAfterTrim(field, enc, nullptr, &decodes)) {
        if (!decodes) {
          error = {rowLine, row.fieldCount,
                   enc == Encoding::Utf8 ? QStringLiteral("UTF-8として読めない文字があります")
                                         : QStringLiteral("Shift-JISとして読めない文字があります")};
          return false;
        }
        row.firstExtraWithText = row.fieldCount;
      }
    }
    field.clear();
    quoted = false;
    return true;
  };
  auto endRow = [&]() -> bool {
    if (!endField()) return false;
    row.line = rowLine;
    if (!onRow(row, error)) return false;
    row = RawRow{};
    any = false;
    return true;
  };
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    // Past the kept fields an empty field is only counted: a run of separators costs a
    // comparison each.
    if (c == separator && !inQuotes && !quoted && field.isEmpty() &&
        row.fields.size() == size_t(DataIo::kRecordFields)) {
      ++row.fieldCount;
      any = true;
      continue;
    }
    if (inQuotes) {
      if (c == '"') {
        if (i + 1 < n && bytes[i + 1] == '"') {
          field.append('"');
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        if (c == '\n') ++line;
        field.append(c);
      }
      continue;
    }
    if (c == separator) {
      if (!endField()) return false;
      any = true;
    } else if (c == '"') {
      if (!field.trimmed().isEmpty() || quoted) {
        error = {rowLine, row.fieldCount + 1,
                 QStringLiteral("引用符(\")の位置が正しくありません")};
        return false;
      }
      field.clear();
      inQuotes = true;
      quoted = true;
      any = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      if (any || !field.isEmpty() || row.fieldCount > 0) {
        if (!endRow()) return false;
      }
      ++line;
      rowLine = line;
    } else {
      if (quoted) {
        if (c == ' ' || c == '\t') continue;
        error = {rowLine, row.fieldCount + 1,
                 QStringLiteral("引用符(\")で閉じた後に文字があります")};
        return false;
      }
      field.append(c);
      any = true;
    }
  }
  if (inQuotes) {
    error = {rowLine, row.fieldCount + 1, QStringLiteral("引用符(\")が閉じていません")};
    return false;
  }
  if (any || !field.isEmpty() || row.fieldCount > 0) return endRow();
  return true;
}

// Spreadsheets in some countries write ';' between fields, and "text (tab separated)" a tab.
// The first row with content decides: the candidate found most often outside quotes there,
// the comma when none or on a tie.
char detectSeparator(QByteArrayView bytes) {
  int comma = 0, tab = 0, semicolon = 0;
  bool inQuotes = false, content = false;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      content = true;
      continue;
    }
    if (inQuotes) continue;
    if (c == '\r' || c == '\n') {
      if (content) break;
      continue;
    }
    if (c == ',') ++comma;
    else if (c == '\t') ++tab;
    else if (c == ';') ++semicolon;
    else if (c != ' ') content = true;
  }
  if (tab > comma && tab >= semicolon) return '\t';
  if (semicolon > comma && semicolon > tab) return ';';
  return ',';
}

// UTF-16 text, what Excel saves as "Unicode テキスト": a byte-order mark, or the NUL bytes
// that every ASCII character brings in one of the two byte positions.
bool looksUtf16(QByteArrayView bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return true;
  const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
  if (n < 4) return false;
  qsizetype even = 0, odd = 0;
  for (qsizetype i = 0; i < n; i += 2) {
    if (bytes[i] == '\0') ++even;
    if (bytes[i + 1] == '\0') ++odd;
  }
  const qsizetype pairs = n / 2;
  return (odd * 2 > pairs && even * 10 < pairs) || (even * 2 > pairs && odd * 10 < pairs);
}

bool parseInt16(const QString& text, int16_t& value, QString& why) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    value = 0;
    return true;
  }
  int i = 0;
  if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) i = 1;
  if (i == t.size()) {
    why = QStringLiteral("「%1」は整数ではありません").arg(t);
    return false;
  }
  for (int j = i; j < t.size(); ++j) {
    if (t[j] < QLatin1Char('0') || t[j] > QLatin1Char('9')) {
      why = QStringLiteral("「%1」は整数ではありません").arg(t);
      return false;
    }
  }
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  if (!ok || n < -32768 || n > 32767) {
    why = QStringLiteral("「%1」は -32768 から 32767 の範囲を外れています").arg(t);
    return false;
  }
  value = int16_t(n);
  return true;
}

QString quoteIfNeeded(const QString& s) {
  const bool needs = s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
                     s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) ||
                     s != s.trimmed();
  if (!needs) return s;
  QString q = s;
  q.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QString fieldName(int field) {
  if (field == 1) return QStringLiteral("停留所名");
  if (field == 2) return QStringLiteral("整理券番号");
  return QStringLiteral("データ列%1").arg(field - 2);
}

}  // namespace

Encoding Detect(const QByteArray& bytes) {
  if (bytes.startsWith(kBom)) return Encoding::Utf8;
  return validUtf8(QByteArrayView(bytes)) ? Encoding::Utf8 : Encoding::Sjis;
}

ParseResult Parse(const QByteArray& input, Encoding encoding) {
  ParseResult result;
  if (looksUtf16(input)) {
    result.error = {0, 0,
                    QStringLiteral("UTF-16 のテキスト（Excel の「Unicode テキスト」）は読めません。"
                                   "Excel では「CSV UTF-8 (コンマ区切り)」か「CSV (コンマ区切り)」で"
                                   "保存し直してください")};
    return result;
  }
  const Encoding enc = encoding == Encoding::Auto ? Detect(input) : encoding;
  result.encoding = enc;
  QByteArrayView bytes(input);
  if (enc == Encoding::Utf8 && bytes.startsWith(kBom)) bytes = bytes.sliced(kBom.size());
  result.separator = detectSeparator(bytes);

  bool first = true;
  bool anyRowWithSeparator = false;
  std::vector<QString> fields;
  auto onRow = [&](RawRow& raw, CsvError& error) -> bool {
    fields.clear();
    bool allEmpty = raw.firstExtraWithText == 0;
    for (size_t f = 0; f < raw.fields.size(); ++f) {
      QString text;
      if (!decodeField(raw.fields[f], enc, text)) {
        error = {raw.line, int(f) + 1,
                 enc == Encoding::Utf8 ? QStringLiteral("UTF-8として読めない文字があります")
                                       : QStringLiteral("Shift-JISとして読めない文字があります")};
        return false;
      }
      if (!text.trimmed().isEmpty()) allEmpty = false;
      fields.push_back(std::move(text));
    }
    const bool heading = first && !fields.empty() && fields[0].trimmed() == kHeading;
    first = false;
    // Blank lines, and the empty rows a spreadsheet leaves below a table, hold no stop.
    if (heading || allEmpty) return true;

    if (int(result.records.size()) == DataIo::kTableRecords) {
      error = {raw.line, 0, QStringLiteral("停留所が多すぎます（%1件まで）").arg(DataIo::kTableRecords)};
      return false;
    }
    if (raw.firstExtraWithText > 0) {
      error = {raw.line, raw.firstExtraWithText,
               QStringLiteral("列が多すぎます（停留所名・整理券番号・データ列1～150の%1列まで）")
                   .arg(DataIo::kRecordFields)};
      return false;
    }
    if (raw.fieldCount > 1) anyRowWithSeparator = true;

    DataIo::StopRecord rec;
    rec.Chimei = fields[0];
    const QByteArray sjisName = ApiLib::ToSjis(rec.Chimei);
    if (sjisName.count('?') != rec.Chimei.count(QLatin1Char('?'))) {
      error = {raw.line, 1, QStringLiteral("停留所名にShift-JISで表せない文字があります")};
      return false;
    }
    if (sjisName.size() > 65535) {
      error = {raw.line, 1, QStringLiteral("停留所名が長すぎます（65535バイトまで）")};
      return false;
    }
    for (size_t f = 1; f < fields.size(); ++f) {
      int16_t v = 0;
      QString why;
      if (!parseInt16(fields[f], v, why)) {
        error = {raw.line, int(f) + 1, why};
        return false;
      }
      if (f == 1) rec.SeiriNum = v;
      else rec.Col[f - 1] = v;
    }
    result.records.push_back(std::move(rec));
    return true;
  };
  if (!splitRows(bytes, result.separator, enc, onRow, result.error)) {
    result.records.clear();
    return result;
  }
  if (result.records.empty()) {
    result.error = {0, 0, QStringLiteral("停留所の行がありません")};
  } else if (!anyRowWithSeparator) {
    // Every stop a bare name with no ticket number and no fares: the fields were separated by
    // something this reader does not know, and the route would be nothing but zeros.
    result.records.clear();
    result.error = {0, 0,
                    QStringLiteral("どの行も欄が1つしかありません（区切り文字が見つかりません）。"
                                   "停留所名・整理券番号・運賃をカンマ(,)、タブ、セミコロン(;)の"
                                   "どれかで区切ってください")};
  }
  return result;
}

QByteArray Write(const std::vector<DataIo::StopRecord>& records, Encoding encoding) {
  QString text;
  text.reserve(int(records.size()) * 800 + 800);
  text += kHeading + QStringLiteral(",整理券番号");
  for (int c = 1; c <= DataIo::kDataColumns; ++c) text += QLatin1Char(',') + QString::number(c);
  text += QLatin1String("\r\n");
  for (const DataIo::StopRecord& rec : records) {
    text += quoteIfNeeded(rec.Chimei);
    text += QLatin1Char(',') + QString::number(rec.SeiriNum);
    for (int c = 1; c <= DataIo::kDataColumns; ++c)
      text += QLatin1Char(',') + QString::number(rec.Col[size_t(c)]);
    text += QLatin1String("\r\n");
  }
  if (encoding == Encoding::Sjis) return ApiLib::ToSjis(text);
  return kBom + text.toUtf8();
}

QString Describe(const CsvError& e) {
  if (e.row == 0) return e.message;
  if (e.field == 0) return QStringLiteral("%1行目: %2").arg(e.row).arg(e.message);
  return QStringLiteral("%1行目 %2列目（%3）: %4")
      .arg(e.row)
      .arg(e.field)
      .arg(fieldName(e.field))
      .arg(e.message);
}

}  // namespace FareCsv
