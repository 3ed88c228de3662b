// GTFS-JP feeds: any bytes, as a zip archive or as tables, read and imported without a crash,
// a hang or a broken promise of the importer.
#include "FuzzSupport.h"
#include "GtfsBundle.h"

#include "route/DataIo.h"
#include "route/GtfsRoute.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"
#include "gtfs/GtfsSource.h"
#include "gtfs/GtfsTimes.h"
#include "route/GtfsBatch.h"
#include "sound/TapeFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartQt(argc, argv);
  return 0;
}

namespace {

// What the reader made of stop_times.txt, with its notes or its error, to compare two reads.
QString TimesDigest(const gtfs::ReadResult& r) {
  if (!r.feed) return r.message();
  QString out;
  for (const gtfs::Trip& t : r.feed->trips) {
    out += t.defect + QLatin1Char('\n');
    for (const gtfs::StopTime& st : t.times)
      out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n").arg(st.stop).arg(st.sequence).arg(st.pickupType)
                 .arg(st.dropOffType).arg(st.line).arg(st.arrival).arg(st.departure).arg(st.headsign);
  }
  return out + r.feed->notes.join(QLatin1Char('\n')) + QString::number(r.feed->moreNotes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // Small bounds keep each run quick; the bounds' own messages are part of what is tried.
  gtfs::Limits limits;
  limits.maxTableBytes = 4 << 20;
  limits.maxTotalBytes = 8 << 20;
  limits.maxRecordBytes = 64 << 10;
  limits.maxRows = 200000;
  limits.maxZipEntries = 1000;

  std::unique_ptr<gtfs::FeedSource> source;
  if (bytes.startsWith("PK")) {
    gtfs::OpenedSource opened = gtfs::OpenZipBytes(bytes, QStringLiteral("fuzz.zip"), limits);
    if (!opened.source) {
      FUZZ_CHECK(!opened.error.isEmpty());
      return 0;
    }
    source = std::move(opened.source);
  } else {
    source = gtfs::MemorySource(gtfsbundle::Split(bytes));
  }
  const gtfs::ReadResult read = gtfs::ReadFeed(*source, limits);
  if (!bytes.startsWith("PK")) {
    // The same tables with stop_times.txt cut into small pieces read on other threads: the
    // same trips, notes and errors.
    gtfs::Limits pieces = limits;
    pieces.pieceBytes = 24;
    const auto again = gtfs::MemorySource(gtfsbundle::Split(bytes));
    FUZZ_CHECK(TimesDigest(gtfs::ReadFeed(*again, pieces)) == TimesDigest(read));
  }
  if (!read.feed) {
    FUZZ_CHECK(!read.message().isEmpty());
    return 0;
  }
  const gtfs::Feed& feed = *read.feed;
  const std::vector<gtfs::Pattern> patterns = gtfs::Patterns(feed);
  // What the listing shows: one entry a pattern, whatever the calendars and times hold.
  const std::vector<std::vector<int>> tripsOf = gtfs::TripsOfPatterns(feed, patterns);
  const std::vector<QStringList> parting = gtfs::PartingStops(feed, patterns);
  FUZZ_CHECK(tripsOf.size() == patterns.size() && parting.size() == patterns.size());
  for (size_t i = 0; i < patterns.size() && i < 8; ++i) {
    FUZZ_CHECK(int(tripsOf[i].size()) == patterns[i].tripCount);
    std::vector<int32_t> leaves;
    for (const int t : tripsOf[i]) {
      leaves.push_back(gtfs::FirstDeparture(feed.trips[size_t(t)]));
      (void)gtfs::ServiceDays(feed, feed.trips[size_t(t)].service);
    }
    (void)gtfs::CompactTimes(leaves);
    (void)gtfs::Headsigns(feed, tripsOf[i]);
    FUZZ_CHECK(!GtfsBatch::PatternKey(feed, patterns[i]).isEmpty() || patterns[i].stops.empty());
  }
  for (size_t r = 0; r < feed.routes.size() && r < 4; ++r) {
    const gtfs::FoundTrip found = gtfs::TripAt(feed, int(r), 8 * 3600, QDate(2025, 4, 1));
    FUZZ_CHECK(found.trip >= 0 ? size_t(found.trip) < feed.trips.size() && feed.trips[size_t(found.trip)].route == int(r)
                               : !found.error.isEmpty());
  }
  (void)feed.EndDate();
  int tried = 0;
  for (const gtfs::Pattern& p : patterns) {
    if (++tried > 4) break;
    const QString trip = feed.trips[size_t(p.trip)].id;
    const int n = int(p.stops.size());
    for (const gtfs::ImportRequest& request :
         {gtfs::ImportRequest{trip, 0, 0, false}, gtfs::ImportRequest{trip, 2, n, true}}) {
      const gtfs::ImportResult r = gtfs::ImportTrip(feed, request);
      if (!r.ok()) continue;
      const int m = int(r.records.size());
      FUZZ_CHECK(m >= 2 && m <= gtfs::kMaxStops);
      FUZZ_CHECK(r.tape.size() == m);
      FUZZ_CHECK(r.readings.size() == m);
      int16_t last = r.flat.flat ? 0 : 1;
      for (const gtfs::RouteStop& rec : r.records) {
        // Ticket numbers start at 1 and grow by at most one a stop, to 50 at most.
        if (r.flat.flat) FUZZ_CHECK(rec.SeiriNum == 0);
        else FUZZ_CHECK(rec.SeiriNum == last || rec.SeiriNum == last + 1);
        FUZZ_CHECK(rec.SeiriNum <= gtfs::kMaxTickets);
        last = rec.SeiriNum;
        for (int k = rec.SeiriNum + 1; k <= gtfs::kMaxTickets; ++k) FUZZ_CHECK(rec.Fare[size_t(k)] == 0 || (r.flat.flat && k == 1));
      }
      const std::vector<DataIo::StopRecord> records = GtfsRoute::FareRecords(r);
      const DataIo::DecodedFareData back = DataIo::DecodeFareData(DataIo::EncodeFareData(records));
      FUZZ_CHECK(back.problem.ok() && back.records == records);
      const sound::TapeFileResult tape = sound::ParseTape(sound::WriteTape(r.tape));
      FUZZ_CHECK(tape.ok && tape.entries.size() == r.tape.size());
      for (int i = 0; i < m; ++i) FUZZ_CHECK(tape.entries[i].Text == r.tape[i].Text);
      FUZZ_CHECK(!gtfs::Summary(feed, r).isEmpty());
      // The files beside the route: a timetable with its heading, a source record of one line.
      FUZZ_CHECK(gtfs::TimetableCsv(feed, r).startsWith("trip_id,service_id,headsign,"));
      const QString source = GtfsRoute::SourceRecord(feed, r, {QStringLiteral("fuzz.zip"), QDateTime::fromSecsSinceEpoch(0)});
      FUZZ_CHECK(source.count(QLatin1Char('\n')) == 1 && source.endsWith(QLatin1Char('\n')));
    }
  }
  return 0;
}
