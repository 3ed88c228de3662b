// FareCsv: a route's fare data as a CSV table, so routes can be written in a spreadsheet. One
// row a stop, in travelling order: name, ticket number, data columns 1 to 150 (1..50 are the
// fares by ticket number). An optional first row whose first field is "停留所名" is a heading.
#pragma once

#include "route/DataIo.h"
#include "support/Problem.h"
#include "support/TextDecoder.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace FareCsv {

using Encoding = TextEncoding;

// Auto: the one rule every text reader follows (TextDecoder::Detect).
Encoding Detect(const QByteArray& bytes);

struct CsvError {
  int row = 0;    // 1-based line of the table (the heading counts), 0 for the whole file
  int field = 0;  // 1-based field in that row, 0 for the whole row
  QString message;
};

struct ParseResult {
  std::vector<DataIo::StopRecord> records;
  Encoding encoding = Encoding::Utf8;  // what the text was read as
  char separator = ',';                // ',', or '\t' / ';' when the first row is split so
  bool ok() const { return error.message.isEmpty(); }
  CsvError error;
  // The error as the problem record the windows and tools show, about `file`.
  Problems problems(const QString& file = {}) const;
};

// Reads and checks the table: at most 301 rows of stops, at least one; a name that Shift-JIS
// can hold in 65535 bytes; every number a whole number of 16 bits. Missing trailing data
// columns and empty fields are 0. Fields are separated by commas, or by tabs or semicolons
// when the first row is (what other spreadsheets save); a table in which no row has a second
// field is refused, as is UTF-16 text. The first problem found stops the reading. Memory is a
// small multiple of the input, however many fields a row holds.
ParseResult Parse(const QByteArray& bytes, Encoding encoding = Encoding::Auto);

// The table with its heading row, lines ended by CR LF; UTF-8 with a byte-order mark (so
// spreadsheets take it as UTF-8) or Shift-JIS. Every row has all 150 data columns.
QByteArray Write(const std::vector<DataIo::StopRecord>& records, Encoding encoding);

// "12行目 3列目（データ列1）: ..." for messages.
QString Describe(const CsvError& error);
Problem ToProblem(const CsvError& error, const QString& file = {});

}  // namespace FareCsv
