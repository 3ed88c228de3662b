// FareCsv: reading, checking and writing the fare table as CSV.
#include "route/FareCsv.h"

#include "support/ApiLib.h"
#include "support/CsvReader.h"
#include "support/TextDecoder.h"

#include <algorithm>

namespace FareCsv {

namespace {

const QString kHeading = QStringLiteral("停留所名");

QString undecodable(Encoding enc) {
  return enc == Encoding::Utf8 ? QStringLiteral("UTF-8として読めない文字があります")
                               : QStringLiteral("Shift-JISとして読めない文字があります");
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
  if (field <= DataIo::kRecordFields) return QStringLiteral("データ列%1").arg(field - 2);
  return QStringLiteral("%1列目").arg(field);
}

// One field as text; a record of nothing but ASCII (digits and commas, mostly) needs no decoder.
bool decodeField(const CsvReader& reader, int i, Encoding enc, QString& out) {
  const QByteArrayView raw = reader.bytes(i);
  if (reader.ascii()) {
    out = QString::fromLatin1(raw);
    return true;
  }
  return TextDecoder::DecodeAs(raw, enc, out);
}

CsvError readerError(const CsvReader& reader) {
  const int field = reader.errorField() < 0 ? 0 : reader.errorField() + 1;
  return {int(reader.errorLine()), field, reader.errorText()};
}

}  // namespace

Encoding Detect(const QByteArray& bytes) { return TextDecoder::Detect(bytes); }

ParseResult Parse(const QByteArray& input, Encoding encoding) {
  ParseResult result;
  if (TextDecoder::LooksUtf16(input)) {
    result.error = {0, 0, TextDecoder::Utf16Refusal(TextDecoder::Kind::Table)};
    return result;
  }
  const Encoding enc = encoding == Encoding::Auto ? Detect(input) : encoding;
  result.encoding = enc;
  const QByteArrayView bytes = TextDecoder::WithoutBom(input);
  result.separator = detectSeparator(bytes);

  CsvOptions options;
  options.separator = result.separator;
  options.trimBlanks = false;  // a name keeps its spaces; numbers are trimmed as they are read
  options.afterQuote = CsvOptions::AfterQuote::Refuse;
  options.refuseStrayQuote = true;
  options.maxFields = DataIo::kRecordFields;
  // The table is in memory and its size already bounded: a record may be all of it.
  options.maxRecordBytes = std::max<qint64>(bytes.size(), 1);
  CsvReader reader(bytes, options);

  bool first = true;
  bool anyRowWithSeparator = false;
  std::vector<QString> fields;
  auto fail = [&](CsvError e) {
    result.error = std::move(e);
    result.records.clear();
    return result;
  };
  while (reader.next()) {
    const int line = int(reader.line());
    fields.clear();
    bool allEmpty = reader.firstExtraWithText() < 0;
    for (int f = 0; f < reader.size(); ++f) {
      QString text;
      if (!decodeField(reader, f, enc, text)) return fail({line, f + 1, undecodable(enc)});
      if (!text.trimmed().isEmpty()) allEmpty = false;
      fields.push_back(std::move(text));
    }
    const bool heading = first && !fields.empty() && fields[0].trimmed() == kHeading;
    first = false;
    // Blank lines, and the empty rows a spreadsheet leaves below a table, hold no stop.
    if (heading || allEmpty) continue;

    if (int(result.records.size()) == DataIo::kTableRecords)
      return fail({line, 0, QStringLiteral("停留所が多すぎます（%1件まで）").arg(DataIo::kTableRecords)});
    if (reader.firstExtraWithText() >= 0)
      return fail({line, reader.firstExtraWithText() + 1,
                   QStringLiteral("列が多すぎます（停留所名・整理券番号・データ列1～150の%1列まで）")
                       .arg(DataIo::kRecordFields)});
    if (reader.fieldCount() > 1) anyRowWithSeparator = true;

    DataIo::StopRecord rec;
    rec.Chimei = fields[0];
    const QByteArray sjisName = ApiLib::ToSjis(rec.Chimei);
    if (sjisName.count('?') != rec.Chimei.count(QLatin1Char('?')))
      return fail({line, 1, QStringLiteral("停留所名にShift-JISで表せない文字があります")});
    if (sjisName.size() > 65535) return fail({line, 1, QStringLiteral("停留所名が長すぎます（65535バイトまで）")});
    for (size_t f = 1; f < fields.size(); ++f) {
      int16_t v = 0;
      QString why;
      if (!parseInt16(fields[f], v, why)) return fail({line, int(f) + 1, why});
      if (f == 1) rec.SeiriNum = v;
      else rec.Col[f - 1] = v;
    }
    result.records.push_back(std::move(rec));
  }
  if (reader.failed()) return fail(readerError(reader));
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
  return QByteArray(TextDecoder::kUtf8Bom) + text.toUtf8();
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

Problem ToProblem(const CsvError& e, const QString& file) {
  return Problem::error(e.message, file, e.row, e.field > 0 ? fieldName(e.field) : QString());
}

Problems ParseResult::problems(const QString& file) const {
  Problems list;
  if (!ok()) list.add(ToProblem(error, file));
  return list;
}

}  // namespace FareCsv
