// GtfsSource: where a GTFS-JP feed's tables come from: a .zip (read with libzip), a folder of
// .txt files, or bytes in memory. Every table is read as a bounded byte stream, so a zip bomb or
// a huge file ends in a message instead of filling the memory.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace gtfs {

// Bounds on what one feed may hold. The defaults are far above any published feed (the
// largest Japanese feeds have stop_times.txt of a few hundred megabytes).
struct Limits {
  qint64 maxTableBytes = qint64(1) << 30;  // one table, uncompressed
  qint64 maxTotalBytes = qint64(3) << 30;  // all tables read from one feed together
  int maxRecordBytes = 1 << 20;            // one CSV record (a line, or more inside quotes)
  qint64 maxRows = 30'000'000;             // records of one table
  int maxZipEntries = 200'000;             // names in a zip's directory
  // stop_times.txt, by far the largest table, is read in pieces of about this many bytes that
  // other threads split into records while the next piece is read; a smaller table is read
  // on the reading thread alone.
  int pieceBytes = 1 << 20;
};

// A table's bytes, read piece by piece.
class ByteStream {
public:
  virtual ~ByteStream() = default;
  // Up to max bytes into buf; 0 at the end, -1 on an error (errorString says what).
  virtual qint64 read(char* buf, qint64 max) = 0;
  virtual QString errorString() const = 0;
};

class FeedSource {
public:
  virtual ~FeedSource() = default;
  // The feed as the user named it, for messages.
  virtual QString description() const = 0;
  // Whether the feed has this table ("stops.txt").
  virtual bool has(const QString& table) const = 0;
  // The table's size as the feed states it (for progress), -1 when unknown.
  virtual qint64 size(const QString& table) const = 0;
  // nullptr with *error set when the table cannot be opened (a missing table is an error too;
  // ask has() first).
  virtual std::unique_ptr<ByteStream> open(const QString& table, QString* error) = 0;
};

struct OpenedSource {
  std::unique_ptr<FeedSource> source;
  QString error;  // Japanese, names the feed; empty on success
};

// A path to a .zip file or to a folder holding the tables. The tables may also sit in one
// folder inside the zip or the folder (as a zip made from a folder has them). Only a regular
// file (after links) is read.
OpenedSource OpenFeed(const QString& path, const Limits& limits = Limits());
// A zip archive held in memory.
OpenedSource OpenZipBytes(const QByteArray& zip, const QString& description,
                          const Limits& limits = Limits());
// Tables given as bytes by their names (tests, the fuzz target).
std::unique_ptr<FeedSource> MemorySource(const QMap<QString, QByteArray>& tables,
                                         const QString& description = QStringLiteral("(メモリー)"));

}  // namespace gtfs
