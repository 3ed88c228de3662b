// GtfsRoute: an imported GTFS trip (gtfs/GtfsImport) as the board's files: the fare data
// records and file <N>.hy3 in the fare data folder, the tape <N>Tp.csv in the announcement
// folder, each written whole or not at all.
#pragma once

#include "route/DataIo.h"
#include "gtfs/GtfsImport.h"

#include <QString>
#include <vector>

namespace GtfsRoute {

// The records the fare data file holds: the fares in data columns 1..50, the rest 0.
std::vector<DataIo::StopRecord> FareRecords(const gtfs::ImportResult& result);

// A route number as the console takes it: one to five digits.
bool ValidRouteNo(const QString& routeNo);

// Where the files go: the folders as the settings hold them ("" is the current folder, a
// trailing backslash of a folder set on Windows is dropped) and the file-name form of the
// route number (00057 -> 57).
QString FareFilePath(const QString& fareDir, const QString& routeNo);
// An existing tape of another letter case ("57tp.csv") is the one the board reads: it is the
// one replaced.
QString TapeFilePath(const QString& tapeDir, const QString& routeNo);

struct Written {
  QString fareFile;  // the paths written
  QString tapeFile;
  bool fareReplaced = false;  // a file of that name was there before
  bool tapeReplaced = false;
  QString error;  // Japanese; empty on success
  bool ok() const { return error.isEmpty(); }
};

// Writes both files, the fare data first; a folder that is not there is made.
Written Write(const gtfs::ImportResult& result, const QString& routeNo, const QString& fareDir,
              const QString& tapeDir);

}  // namespace GtfsRoute
