// GtfsCsv: a feed's table over the shared CSV reader, with the feed's bounds and progress.
#include "gtfs/GtfsCsv.h"

#include "support/TextDecoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace gtfs {

namespace {

CsvOptions tableOptions(const Limits& limits, const TablePlace& place = {}) {
  CsvOptions o;
  o.maxRecordBytes = std::max(limits.maxRecordBytes, 1);
  o.maxRecords = limits.maxRows + 1;  // the heading is a record too
  o.firstLine = place.line;
  o.recordsBefore = place.records;
  o.byteOrderMark = place.start;
  return o;
}

}  // namespace

qint64 TableStream::read(char* buf, qint64 max) {
  const qint64 n = in_.read(buf, max);
  if (n <= 0) return n;
  tableBytes_ += n;
  budget_.total += n;
  if (tableBytes_ > limits_.maxTableBytes) {
    refusal_ = QStringLiteral("大きすぎます (展開して %1 バイトまで読めます)").arg(limits_.maxTableBytes);
    return -1;
  }
  if (budget_.total > limits_.maxTotalBytes) {
    refusal_ = QStringLiteral("フィード全体が大きすぎます (展開して合わせて %1 バイトまで読めます)").arg(limits_.maxTotalBytes);
    return -1;
  }
  if (budget_.progress && !budget_.progress(budget_.total)) {
    budget_.cancelled = true;
    refusal_ = QStringLiteral("取り込みを中止しました");
    return -1;
  }
  return n;
}

QString TableStream::errorString() const { return in_.errorString(); }

QString Describe(const TableError& e) {
  if (e.table.isEmpty()) return e.message;
  QString where = e.table;
  if (e.line > 0) where += QStringLiteral(" %1行目").arg(e.line);
  if (!e.field.isEmpty()) where += QStringLiteral("「%1」").arg(e.field);
  return where + QStringLiteral(": ") + e.message;
}

Problem ToProblem(const TableError& e) {
  return Problem::error(e.message, e.table, int(std::min<qint64>(e.line, std::numeric_limits<int>::max())), e.field);
}

CsvTable::CsvTable(ByteStream& in, QString table, const Limits& limits, ReadBudget& budget)
    : table_(std::move(table)),
      own_(std::make_unique<TableStream>(in, limits, budget)),
      counted_(own_.get()),
      reader_(*own_, tableOptions(limits)) {}

CsvTable::CsvTable(QByteArrayView bytes, QString table, const Limits& limits, const TablePlace& place)
    : table_(std::move(table)), reader_(bytes, tableOptions(limits, place)) {}

CsvTable::CsvTable(ByteSource& source, const TableStream* counted, QString table, const Limits& limits,
                   const TablePlace& place)
    : table_(std::move(table)), counted_(counted), reader_(source, tableOptions(limits, place)) {}

CsvTable::~CsvTable() = default;

void CsvTable::failLine(const QString& message) {
  if (!error_.ok()) return;
  error_.table = table_;
  error_.line = line_;
  error_.message = message;
}

void CsvTable::takeReaderError() {
  if (!reader_.failed() || !error_.ok()) return;
  if (counted_ && !counted_->refusal().isEmpty()) {
    line_ = 0;
    failLine(counted_->refusal());
    return;
  }
  line_ = reader_.errorLine();
  failLine(reader_.errorText());
  if (reader_.errorField() >= 0) error_.field = columnName(reader_.errorField());
}

QString CsvTable::columnName(int column) const {
  if (column >= 0 && size_t(column) < header_.size()) return Utf8(header_[size_t(column)]);
  return QStringLiteral("%1列目").arg(column + 1);
}

void CsvTable::fail(int column, const QString& message) {
  if (!error_.ok()) return;
  failLine(message);
  error_.field = column >= 0 ? columnName(column) : QString();
}

bool CsvTable::next() {
  if (failed()) return false;
  if (!reader_.next()) {
    takeReaderError();
    return false;
  }
  line_ = reader_.line();
  if (reader_.ascii()) return true;
  // Only a record with bytes past ASCII is looked at field by field.
  for (int i = 0; i < reader_.size(); ++i) {
    const std::string_view f = field(i);
    if (!TextDecoder::IsUtf8(f.data(), f.size())) {
      fail(i, QStringLiteral("UTF-8 として読めない文字があります (Shift-JIS などで保存されていませんか)"));
      return false;
    }
  }
  return true;
}

bool CsvTable::readHeader() {
  if (!next()) {
    if (!failed()) {
      line_ = 1;
      failLine(QStringLiteral("空です (見出しの行がありません)"));
    }
    return false;
  }
  header_.clear();
  for (int i = 0; i < reader_.size(); ++i) {
    std::string name(field(i));
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    header_.push_back(std::move(name));
  }
  return true;
}

int CsvTable::column(std::string_view name) const {
  for (size_t i = 0; i < header_.size(); ++i)
    if (header_[i] == name) return int(i);
  return -1;
}

bool CsvTable::require(std::string_view name, int& col) {
  col = column(name);
  if (col >= 0) return true;
  if (error_.ok()) {
    error_.table = table_;
    error_.line = 1;
    error_.message = QStringLiteral("列「%1」がありません").arg(Utf8(name));
  }
  return false;
}

QString CsvTable::text(int column) const { return Utf8(field(column)); }

bool ParseWholeAmount(std::string_view s, int64_t& out) {
  const size_t dot = s.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view frac = s.substr(dot + 1);
    if (!std::all_of(frac.begin(), frac.end(), [](char c) { return c == '0'; })) return false;
    s = s.substr(0, dot);
    if (s.empty() && !frac.empty()) s = "0";
  }
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  return ParseInt(s, out);
}

}  // namespace gtfs
