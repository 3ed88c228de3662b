// TapeFile: the announcement data file of a route (Shift-JIS or UTF-8, one entry a line: text,
// link flag, sound flag) and where it is on disk.
#pragma once

#include "support/Problem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace sound {

struct TapeEntry {
  QString Text;
  int16_t LinkFlag = 0;   // 1: stepping the tape here also steps the fare display
  int16_t SoundFlag = 0;  // 1..3: which pre-announcement sound; else none
};

struct TapeFileResult {
  bool ok = false;
  QList<TapeEntry> entries;
  QString error;  // for developers and tests; the tape shows no message
  Problems problems;  // what a tool or a log shows of a refused file, by line
};

// The file's text: UTF-8 when it starts with a UTF-8 byte order mark, or is valid UTF-8 that
// does not read better as Shift-JIS (as a spreadsheet or editor of today saves it); otherwise
// Shift-JIS, as the board's own files are.
QString DecodeTapeText(const QByteArray& bytes);

// Reads the file's bytes by the usual comma-separated conventions: a text in double quotes
// may hold commas, line ends and doubled quotes; spaces before a field are skipped; blank
// lines are not entries; a missing flag is 0, and a flag that is not a number fails the file.
TapeFileResult ParseTape(const QByteArray& bytes);

// The file image of entries as ParseTape reads them back: Shift-JIS, one entry a line ended by
// CR LF, the text always in double quotes (a quote in it written twice), then the two flags.
QByteArray WriteTape(const QList<TapeEntry>& entries);

// folder + route + "tp.csv". The options dialog writes "Tp.csv" and files come from a system
// that ignores case, so the name is matched whatever the case of its letters. Empty when no
// such file exists.
QString FindTapeFile(const QString& folder, const QString& routeFileName);

// Reads and parses the route's file; a missing or unreadable file, anything but a regular file
// (after links: a FIFO, a device, a folder) and a file above 8 MB fail at once, with a reason.
TapeFileResult ReadTapeFile(const QString& path);

}  // namespace sound
