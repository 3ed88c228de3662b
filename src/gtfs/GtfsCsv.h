// GtfsCsv: one table of a feed as comma-separated records (RFC 4180: quoted fields may hold
// commas, quotes written twice and line ends), read in pieces with every size bounded. UTF-8
// with or without a byte-order mark, CR LF or LF; columns are found by the heading's names, so
// extra and reordered columns read the same.
#pragma once

#include "gtfs/GtfsSource.h"
#include "support/CsvReader.h"
#include "support/Problem.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gtfs {

// Where a feed went wrong: the table, the 1-based line a record starts on (0 for the whole
// table) and the column's name (empty for the whole line).
struct TableError {
  QString table;
  qint64 line = 0;
  QString field;
  QString message;

  bool ok() const { return message.isEmpty(); }
};

// "stops.txt 12行目「stop_name」: 空です" for messages.
QString Describe(const TableError& error);
// The same as the problem record every reader hands back: the table is the file.
Problem ToProblem(const TableError& error);

// Bytes read so far from all tables of a feed, against the feed's bound; and the reader's
// progress report, which may ask to stop.
struct ReadBudget {
  qint64 total = 0;
  std::function<bool(qint64 bytesSoFar)> progress;  // false: cancel
  bool cancelled = false;
};

// A table's bytes as they are read, counted against the table's and the feed's bounds and
// reported to the progress callback, which may cancel.
class TableStream : public ByteSource {
public:
  TableStream(ByteStream& in, const Limits& limits, ReadBudget& budget) : in_(in), limits_(limits), budget_(budget) {}
  qint64 read(char* buf, qint64 max) override;
  QString errorString() const override;
  // A bound passed or the read cancelled: about the whole table, not a line of it.
  const QString& refusal() const { return refusal_; }

private:
  ByteStream& in_;
  const Limits limits_;
  ReadBudget& budget_;
  qint64 tableBytes_ = 0;
  QString refusal_;
};

// Where a piece of a table starts, when it is not the table's beginning: at a record's start,
// on this line, after this many records (the heading among them).
struct TablePlace {
  qint64 line = 1;
  qint64 records = 0;
  bool start = true;  // the table's own first bytes, which may begin with a byte-order mark
};

class CsvTable {
public:
  CsvTable(ByteStream& in, QString table, const Limits& limits, ReadBudget& budget);
  // Bytes already read and counted, held in memory (which must outlive the table).
  CsvTable(QByteArrayView bytes, QString table, const Limits& limits, const TablePlace& place);
  // Bytes the caller counts itself through `counted`, whose refusals the errors then name.
  CsvTable(ByteSource& source, const TableStream* counted, QString table, const Limits& limits,
           const TablePlace& place);
  ~CsvTable();

  // The heading as another piece of the same table read it, for a piece past it.
  void setHeader(std::vector<std::string> header) { header_ = std::move(header); }
  const std::vector<std::string>& header() const { return header_; }
  // Where the next record starts: its line, and the bytes before it.
  qint64 nextLine() const { return reader_.nextLine(); }
  qint64 consumed() const { return reader_.consumed(); }

  // The heading. False on an error (error() says what); an empty table has no heading and
  // fails.
  bool readHeader();
  // The column of a heading name, -1 when the table has none.
  int column(std::string_view name) const;
  // Fails with "列「name」がありません" when the table lacks a column it needs.
  bool require(std::string_view name, int& column);

  // The next record; false at the end of the table or on an error (see failed()). Blank lines
  // are skipped.
  bool next();
  // A field of the current record, spaces around an unquoted field removed; empty for a column
  // the record does not reach.
  [[gnu::always_inline]] std::string_view field(int column) const { return reader_.field(column); }
  QString text(int column) const;
  // The record's first line in the file, 1-based (the heading is line 1).
  qint64 line() const { return line_; }
  qint64 rows() const { return reader_.records(); }

  // Marks the current record as wrong in a column and stops the table.
  void fail(int column, const QString& message);
  bool failed() const { return !error_.ok(); }
  const TableError& error() const { return error_; }
  const QString& table() const { return table_; }

private:
  void failLine(const QString& message);
  void takeReaderError();
  QString columnName(int column) const;

  QString table_;
  std::unique_ptr<TableStream> own_;
  const TableStream* counted_ = nullptr;
  CsvReader reader_;
  std::vector<std::string> header_;
  qint64 line_ = 0;
  TableError error_;
};

// Numbers as the tables write them. Spaces around were already removed.
// Inline: a feed has millions of these, most of them one or two digits.
[[gnu::always_inline]] inline bool ParseInt(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  int64_t v = 0;
  // Eighteen digits cannot overflow; only a longer number is checked digit by digit.
  const bool mayOverflow = s.size() - i > 18;
  for (; i < s.size(); ++i) {
    const unsigned d = unsigned(uint8_t(s[i])) - '0';
    if (d > 9) return false;
    if (mayOverflow && v > (std::numeric_limits<int64_t>::max() - int64_t(d)) / 10) return false;
    v = v * 10 + int64_t(d);
  }
  out = negative ? -v : v;
  return true;
}
// A non-negative amount, "210" or "210.0": false for a fraction other than zeros.
bool ParseWholeAmount(std::string_view s, int64_t& out);

// Whether two ids are the same bytes, compared in place a word at a time: ids are a few bytes,
// and a call to memcmp for each of a feed's millions of comparisons costs more than comparing.
[[gnu::always_inline]] inline bool SameBytes(std::string_view x, std::string_view y) {
  if (x.size() != y.size()) return false;
  const char* a = x.data();
  const char* b = y.data();
  size_t n = x.size();
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t u, v;
    std::memcpy(&u, a, 8);
    std::memcpy(&v, b, 8);
    if (u != v) return false;
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return false;
  return true;
}

// UTF-8 as the tables hold it, for ids and names.
inline QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace gtfs
