// FareDataCheck: the board's own reading of a fare data file (*.hy3), from the disk to the
// verdict, shared by the route load and the converter so that the two can never disagree
// about a file.
#pragma once

#include "route/DataIo.h"

#include <QByteArray>
#include <QString>

namespace DataIo {

// The fewest stops a route can have: the trip starts at section 1 at the earliest and the
// section must lie below the record count.
constexpr int kMinRecords = 2;

struct FareFileRead {
  QByteArray bytes;         // at most kMaxFareFileBytes: the board reads no further
  qint64 fileSize = 0;      // the whole file, read or not
  FareFileProblem problem;  // Missing or Unreadable when the bytes could not be had
  QString systemError;      // Unreadable: the reason, in Japanese
};

// Only a regular file (after links) is read, without waiting on a pipe, by its own size.
FareFileRead ReadFareFile(const QString& path);

struct FareDataVerdict {
  FareFileProblem problem;  // the board's first refusal; ok when the route loads
  DecodedFareData decoded;  // count as read; the records when the route loads
  qint64 usedBytes = 0;     // the count field and the counted records, when they all read
};

// The load's checks, in the load's order, for a trip that starts at startSection (1..300).
FareDataVerdict CheckFareData(const QByteArray& bytes, int16_t startSection);

}  // namespace DataIo
