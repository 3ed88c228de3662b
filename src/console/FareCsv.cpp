// FareCsv: reading, checking and writing the fare table as CSV.
#include "console/FareCsv.h"

#include "support/ApiLib.h"

#include <QStringDecoder>

namespace FareCsv {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
const QString kHeading = QStringLiteral("停留所名");

bool validUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(decoder.decode(bytes));
  return !decoder.hasError();
}

// Splits the table into rows of raw fields. The quote, comma and line ends are single bytes
// below 0x40 in both encodings (no Shift-JIS trail byte takes those values), so the split runs
// on the bytes and each field is decoded afterwards.
struct RawRow {
  int line = 0;
  std::vector<QByteArray> fields;
};

bool splitRows(const QByteArray& bytes, std::vector<RawRow>& rows, CsvError& error) {
  int line = 1;
  int rowLine = 1;
  RawRow row;
  QByteArray field;
  bool inQuotes = false;
  bool quoted = false;
  bool any = false;
  auto endField = [&] {
    row.fields.push_back(field);
    field.clear();
    quoted = false;
  };
  auto endRow = [&] {
    endField();
    row.line = rowLine;
    rows.push_back(std::move(row));
    row = RawRow{};
    any = false;
  };
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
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
    if (c == '"') {
      if (!field.trimmed().isEmpty() || quoted) {
        error = {rowLine, int(row.fields.size()) + 1,
                 QStringLiteral("引用符(\")の位置が正しくありません")};
        return false;
      }
      field.clear();
      inQuotes = true;
      quoted = true;
      any = true;
    } else if (c == ',') {
      endField();
      any = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      if (any || !field.isEmpty() || !row.fields.empty()) endRow();
      ++line;
      rowLine = line;
    } else {
      if (quoted) {
        if (c == ' ' || c == '\t') continue;
        error = {rowLine, int(row.fields.size()) + 1,
                 QStringLiteral("引用符(\")で閉じた後に文字があります")};
        return false;
      }
      field.append(c);
      any = true;
    }
  }
  if (inQuotes) {
    error = {rowLine, int(row.fields.size()) + 1, QStringLiteral("引用符(\")が閉じていません")};
    return false;
  }
  if (any || !field.isEmpty() || !row.fields.empty()) endRow();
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
  return validUtf8(bytes) ? Encoding::Utf8 : Encoding::Sjis;
}

ParseResult Parse(const QByteArray& input, Encoding encoding) {
  ParseResult result;
  const Encoding enc = encoding == Encoding::Auto ? Detect(input) : encoding;
  result.encoding = enc;
  QByteArray bytes = input;
  if (enc == Encoding::Utf8 && bytes.startsWith(kBom)) bytes.remove(0, kBom.size());

  std::vector<RawRow> rows;
  if (!splitRows(bytes, rows, result.error)) return result;

  bool first = true;
  for (const RawRow& raw : rows) {
    std::vector<QString> fields;
    fields.reserve(raw.fields.size());
    bool allEmpty = true;
    for (size_t f = 0; f < raw.fields.size(); ++f) {
      QString text;
      if (!decodeField(raw.fields[f], enc, text)) {
        result.error = {raw.line, int(f) + 1,
                        enc == Encoding::Utf8 ? QStringLiteral("UTF-8として読めない文字があります")
                                              : QStringLiteral("Shift-JISとして読めない文字があります")};
        return result;
      }
      if (!text.trimmed().isEmpty()) allEmpty = false;
      fields.push_back(text);
    }
    const bool heading = first && !fields.empty() && fields[0].trimmed() == kHeading;
    first = false;
    // Blank lines, and the empty rows a spreadsheet leaves below a table, hold no stop.
    if (heading || allEmpty) continue;

    if (int(result.records.size()) == DataIo::kTableRecords) {
      result.error = {raw.line, 0,
                      QStringLiteral("停留所が多すぎます（%1件まで）").arg(DataIo::kTableRecords)};
      return result;
    }
    for (size_t f = DataIo::kRecordFields; f < fields.size(); ++f) {
      if (!fields[f].trimmed().isEmpty()) {
        result.error = {raw.line, int(f) + 1,
                        QStringLiteral("列が多すぎます（停留所名・整理券番号・データ列1～150の%1列まで）")
                            .arg(DataIo::kRecordFields)};
        return result;
      }
    }

    DataIo::StopRecord rec;
    rec.Chimei = fields[0];
    const QByteArray sjisName = ApiLib::ToSjis(rec.Chimei);
    if (sjisName.count('?') != rec.Chimei.count(QLatin1Char('?'))) {
      result.error = {raw.line, 1, QStringLiteral("停留所名にShift-JISで表せない文字があります")};
      return result;
    }
    if (sjisName.size() > 65535) {
      result.error = {raw.line, 1, QStringLiteral("停留所名が長すぎます（65535バイトまで）")};
      return result;
    }
    const size_t numbers = std::min(fields.size(), size_t(DataIo::kRecordFields));
    for (size_t f = 1; f < numbers; ++f) {
      int16_t v = 0;
      QString why;
      if (!parseInt16(fields[f], v, why)) {
        result.error = {raw.line, int(f) + 1, why};
        return result;
      }
      if (f == 1) rec.SeiriNum = v;
      else rec.Col[f - 1] = v;
    }
    result.records.push_back(std::move(rec));
  }
  if (result.records.empty()) result.error = {0, 0, QStringLiteral("停留所の行がありません")};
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
