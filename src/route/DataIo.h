// DataIo: the route table the console steps through, the route state, and the fare data file
// (*.hy3) that fills them. Plain C++: the window turns a failed load into its message box.
#pragma once

#include "support/Errors.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace DataIo {

constexpr int kTableRecords = 301;  // 301, not 300: a 300-section route has 301 stops
constexpr int kDataColumns = 150;
constexpr int kFareColumns = 50;
// The whole-record column numbering of SetData: 1 name, 2 ticket number, 3..152 data.
constexpr int kRecordFields = kDataColumns + 2;

struct StopRecord {
  QString Chimei;
  int16_t SeiriNum = 0;
  // Col[k] is data column k (1..150), numbered as the file numbers them; Col[0] is unused.
  std::array<int16_t, kDataColumns + 1> Col{};

  bool operator==(const StopRecord&) const = default;
};

// The board's run-time errors that a table access raises to its caller.
using DataError = BoardError;

// 301 records, 1-based. An index outside 1..301 is a subscript error.
class RouteTable {
public:
  StopRecord& operator()(int index);
  const StopRecord& operator()(int index) const;
  static bool InRange(int index) { return index >= 1 && index <= kTableRecords; }

private:
  std::array<StopRecord, kTableRecords> records_{};
};

// One route: the table and the state the rest of the console reads.
struct RouteData {
  RouteTable table;
  QString RouteNo;           // as entered, leading zeros kept ("00012")
  int16_t StartSection = 0;  // 1..300 once loaded
  int16_t RecordCount = 0;
  int16_t CurrentIndex = 0;  // 0-based: the current stop is record CurrentIndex + 1

  bool loaded() const { return RecordCount > 0; }
};

// One field of record `index` in the record's column numbering. Raises DataError 9 for an index
// or column out of range, 6 for a number outside 16 bits and 13 for a text that is no number.
void SetData(RouteTable& table, int index, int column, const QVariant& value);
// Every record 1..301 back to an empty name and zeros.
void ClearData(RouteTable& table);

// ---- the fare data file ---------------------------------------------------------------------

enum class FareFileError {
  None,
  Missing,         // no such file
  Unreadable,      // it exists but cannot be opened or read
  CountZero,       // the count field is 0
  SectionTooHigh,  // the starting section is not below the count (every negative count too)
  TooManyRecords,  // more records than the table holds
  Truncated,       // the file ends inside a field
  NameOverrun,     // a stop name's length runs past the end of the file
  NameTooLong,     // (writing) a name longer than its 16-bit length field
};

// Where reading stopped: the 1-based record (0 for the count field) and the field there.
struct FareFileProblem {
  FareFileError error = FareFileError::None;
  int record = 0;
  QString field;      // "データの数", "停留所名の長さ", "停留所名", "整理券番号", "データ列12"
  qint64 offset = 0;  // byte offset of that field
  int nameBytes = 0;  // NameOverrun / NameTooLong: the length the record claims or needs

  bool ok() const { return error == FareFileError::None; }
};

struct DecodedFareData {
  int16_t count = 0;
  std::vector<StopRecord> records;
  FareFileProblem problem;
};

// The count field alone; false when the file is shorter than it. An empty file reads as 0, as
// the board has always treated it ("not registered").
bool ReadRecordCount(const QByteArray& bytes, int16_t& count);
// The count and every record. Counts above maxRecords stop with TooManyRecords; a count of 0
// or below reads no records and is no error here (the loader words those cases itself).
DecodedFareData DecodeFareData(const QByteArray& bytes, int maxRecords = kTableRecords);
// The file image of these records; a name whose Shift-JIS form is longer than 65535 bytes or
// more records than 32767 fail with the problem set and an empty result.
QByteArray EncodeFareData(const std::vector<StopRecord>& records, FareFileProblem* problem = nullptr);

// The largest file a full table can come from; a loader never needs to read beyond it.
constexpr qint64 kMaxFareFileBytes = 2 + qint64(kTableRecords) * (304 + 65535);

// ---- locating and loading a route -----------------------------------------------------------

// A folder as a prefix: "" stays "", otherwise it ends with the path separator.
QString FolderPrefix(const QString& folder);
// The route number's file-name form: read as a number and written back ("00012" -> "12",
// "" -> "0").
QString RouteFileName(const QString& routeNo);
QString FareFilePath(const QString& fareDataDir, const QString& routeNo);
// 0 reads as 1; 301 and above as 300.
int16_t ClampSection(int enteredSection);

struct LoadRequest {
  QString routeNo;
  int enteredSection = 0;
  QString fareDataDir;
  // The caller's action before the file is looked at, given the route's file-name form. It runs
  // whether or not the file then loads.
  std::function<void(const QString& routeFileName)> preLoad;
};

struct LoadResult {
  FareFileProblem problem;
  QString message;  // what the message box says; empty on success

  bool ok() const { return problem.ok(); }
};

// Fills `route` from the route's fare data file. On failure the route is left exactly as it
// was, and the result carries the message to show.
LoadResult LoadRoute(RouteData& route, const LoadRequest& request);

// The message box text for a problem.
QString LoadMessage(const FareFileProblem& problem, const QString& systemError = QString());

}  // namespace DataIo
