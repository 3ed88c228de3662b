// GtfsRoute: an imported GTFS trip (gtfs/GtfsImport) as the board's files: the fare data
// records and file <N>.hy3 in the fare data folder, the tape <N>Tp.csv in the announcement
// folder, and beside the fare data the pattern's timetable <N>.times.csv and the record of
// where the route came from <N>.source.txt; each written whole or not at all.
#pragma once

#include "route/DataIo.h"
#include "gtfs/GtfsImport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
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

QString TimesFilePath(const QString& fareDir, const QString& routeNo);
QString SourceFilePath(const QString& fareDir, const QString& routeNo);

// The files of a route that are there already and that writing it would replace (the fare
// data and the tape: the timetable and the source record go with them).
QStringList ExistingRouteFiles(const QString& fareDir, const QString& tapeDir, const QString& routeNo);

// Where an import came from, for <N>.source.txt.
struct Origin {
  QString feedPath;      // the feed as the user named it
  QDateTime importedAt;  // when; the current time when left null
};

// The one line of <N>.source.txt: the feed (its path, agency, feed_info version and dates, the
// file's date and size), the trip and its stops, and the time of the import.
QString SourceRecord(const gtfs::Feed& feed, const gtfs::ImportResult& result, const Origin& origin);

struct Written {
  QString fareFile;  // the paths written
  QString tapeFile;
  QString timesFile;   // empty when no feed was given
  QString sourceFile;
  bool fareReplaced = false;  // a file of that name was there before
  bool tapeReplaced = false;
  QString error;  // Japanese; empty on success
  bool ok() const { return error.isEmpty(); }
};

// Writes both files, the fare data first, and with the feed given the timetable and the
// source record too; a folder that is not there is made.
Written Write(const gtfs::ImportResult& result, const QString& routeNo, const QString& fareDir,
              const QString& tapeDir, const gtfs::Feed* feed = nullptr, const Origin& origin = Origin());

}  // namespace GtfsRoute
