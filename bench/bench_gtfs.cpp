// GTFS import benchmarks on a generated feed the size of a large operator's: 100,000 fare rules
// and 500,000 stop times. Each figure stands beside a plain read of the same bytes.
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"
#include "gtfs/GtfsSource.h"
#include "gtfs/GtfsTimes.h"
#include "route/GtfsBatch.h"
#include "support/CsvReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <zip.h>

namespace {

constexpr int kZones = 450;
constexpr int kStopsPerZone = 3;
constexpr int kStops = kZones * kStopsPerZone;
constexpr int kFareRules = 100000;
constexpr int kTrips = 5000;
constexpr int kStopsPerTrip = 100;  // 5000 x 100 = 500,000 stop times

struct Generated {
  QTemporaryDir dir;
  QString folder;
  QString zip;
  QStringList files;
  QString tripId = QStringLiteral("T0");
};

void put(QMap<QString, QByteArray>& t, const char* name, QByteArray bytes) { t.insert(QLatin1String(name), std::move(bytes)); }

const Generated& feed() {
  static const std::unique_ptr<Generated> g = [] {
    auto g = std::make_unique<Generated>();
    QMap<QString, QByteArray> t;
    put(t, "agency.txt", "agency_id,agency_name,agency_url,agency_timezone\nA1,ベンチ交通,http://example.jp/,Asia/Tokyo\n");
    put(t, "routes.txt", "route_id,agency_id,route_short_name,route_long_name,route_type\nR1,A1,1,本線,3\n");
    QByteArray stops = "stop_id,stop_name,stop_lat,stop_lon,zone_id,location_type,parent_station\n";
    for (int s = 0; s < kStops; ++s)
      stops += QStringLiteral("S%1,停留所%1,35.%1,139.%1,Z%2,0,\n").arg(s).arg(s / kStopsPerZone).toUtf8();
    put(t, "stops.txt", stops);
    QByteArray trips = "route_id,service_id,trip_id,trip_headsign,direction_id\n";
    QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type,drop_off_type\n";
    for (int tr = 0; tr < kTrips; ++tr) {
      trips += QStringLiteral("R1,平日,T%1,終点行,0\n").arg(tr).toUtf8();
      const int first = (tr * 7) % (kStops - kStopsPerTrip);
      for (int i = 0; i < kStopsPerTrip; ++i)
        times += QStringLiteral("T%1,8:%2:00,8:%2:00,S%3,%4,0,0\n").arg(tr).arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(first + i).arg(i + 1).toUtf8();
    }
    put(t, "trips.txt", trips);
    put(t, "stop_times.txt", times);
    QByteArray attrs = "fare_id,price,currency_type,payment_method,transfers\n";
    for (int d = 0; d < kZones; ++d) attrs += QStringLiteral("F%1,%2,JPY,0,0\n").arg(d).arg(170 + 10 * d).toUtf8();
    put(t, "fare_attributes.txt", attrs);
    QByteArray rules = "fare_id,route_id,origin_id,destination_id,contains_id\n";
    int n = 0;
    for (int a = 0; a < kZones && n < kFareRules; ++a)
      for (int b = a; b < kZones && n < kFareRules; ++b, ++n)
        rules += QStringLiteral("F%1,R1,Z%2,Z%3,\n").arg(b - a).arg(a).arg(b).toUtf8();
    put(t, "fare_rules.txt", rules);

    g->folder = g->dir.filePath(QStringLiteral("feed"));
    QDir().mkpath(g->folder);
    g->zip = g->dir.filePath(QStringLiteral("feed.zip"));
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(g->zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (auto it = t.cbegin(); it != t.cend(); ++it) {
      const QString path = QDir(g->folder).filePath(it.key());
      QFile f(path);
      if (f.open(QIODevice::WriteOnly)) f.write(*it);
      g->files << path;
      zip_file_add(za, it.key().toUtf8().constData(), zip_source_buffer(za, it->constData(), zip_uint64_t(it->size()), 0),
                   ZIP_FL_OVERWRITE);
    }
    zip_close(za);
    return g;
  }();
  return *g;
}

int64_t plainRead(const QStringList& files) {
  int64_t bytes = 0;
  for (const QString& path : files) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    bytes += f.readAll().size();
  }
  return bytes;
}

// The files split into fields by the shared CSV reader, each field touched, nothing kept.
int64_t plainCsvRead(const QStringList& files) {
  class FileSource : public ByteSource {
  public:
    explicit FileSource(QFile& f) : f_(f) {}
    qint64 read(char* buf, qint64 max) override { return f_.read(buf, max); }
    QString errorString() const override { return f_.errorString(); }

  private:
    QFile& f_;
  };
  int64_t fieldBytes = 0;
  for (const QString& path : files) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    FileSource source(f);
    CsvReader reader(source);
    while (reader.next())
      for (int i = 0; i < reader.size(); ++i) fieldBytes += int64_t(reader.field(i).size());
  }
  return fieldBytes;
}

int64_t folderBytes() {
  int64_t n = 0;
  for (const QString& f : feed().files) n += QFile(f).size();
  return n;
}

// Reading the folder feed into tables.
void BM_GtfsReadFolder(benchmark::State& state) {
  const Generated& g = feed();
  for (auto _ : state) {
    gtfs::ReadResult r = gtfs::ReadFeedAt(g.folder);
    if (!r.feed) state.SkipWithError(r.message().toStdString().c_str());
    benchmark::DoNotOptimize(r.feed);
  }
  state.SetBytesProcessed(state.iterations() * folderBytes());
}
BENCHMARK(BM_GtfsReadFolder)->Unit(benchmark::kMillisecond);

// Reference: the same files' bytes read into memory, nothing more.
void BM_GtfsPlainReadFolder(benchmark::State& state) {
  const Generated& g = feed();
  for (auto _ : state) benchmark::DoNotOptimize(plainRead(g.files));
  state.SetBytesProcessed(state.iterations() * folderBytes());
}
BENCHMARK(BM_GtfsPlainReadFolder)->Unit(benchmark::kMillisecond);

// Reference: the same files split into records and fields, nothing checked or kept.
void BM_GtfsPlainCsvReadFolder(benchmark::State& state) {
  const Generated& g = feed();
  for (auto _ : state) benchmark::DoNotOptimize(plainCsvRead(g.files));
  state.SetBytesProcessed(state.iterations() * folderBytes());
}
BENCHMARK(BM_GtfsPlainCsvReadFolder)->Unit(benchmark::kMillisecond);

// Reading the zipped feed into tables.
void BM_GtfsReadZip(benchmark::State& state) {
  const Generated& g = feed();
  for (auto _ : state) {
    gtfs::ReadResult r = gtfs::ReadFeedAt(g.zip);
    if (!r.feed) state.SkipWithError(r.message().toStdString().c_str());
    benchmark::DoNotOptimize(r.feed);
  }
  state.SetBytesProcessed(state.iterations() * folderBytes());
}
BENCHMARK(BM_GtfsReadZip)->Unit(benchmark::kMillisecond);

// Reference: the zip's entries inflated into memory through libzip, nothing more.
void BM_GtfsPlainInflateZip(benchmark::State& state) {
  const Generated& g = feed();
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(g.zip).constData(), ZIP_RDONLY, &err);
    int64_t bytes = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
      zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
      zip_int64_t n;
      while ((n = zip_fread(f, buf.data(), buf.size())) > 0) bytes += n;
      zip_fclose(f);
    }
    zip_discard(za);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * folderBytes());
}
BENCHMARK(BM_GtfsPlainInflateZip)->Unit(benchmark::kMillisecond);

// Importing one 100-stop trip of the read feed: names, 4950 fare pairs by zone, ticket
// numbers, records and tape.
void BM_GtfsImportTrip(benchmark::State& state) {
  const Generated& g = feed();
  static const gtfs::ReadResult read = gtfs::ReadFeedAt(g.folder);
  if (!read.feed) {
    state.SkipWithError(read.message().toStdString().c_str());
    return;
  }
  for (auto _ : state) {
    gtfs::ImportResult r = gtfs::ImportTrip(*read.feed, {g.tripId, 0, 0, false});
    if (!r.ok()) state.SkipWithError(r.error.toStdString().c_str());
    benchmark::DoNotOptimize(r.records);
  }
}
BENCHMARK(BM_GtfsImportTrip)->Unit(benchmark::kMillisecond);

// What the command does before it writes: read the folder feed and import the trip.
void BM_GtfsReadAndImportTrip(benchmark::State& state) {
  const Generated& g = feed();
  for (auto _ : state) {
    gtfs::ReadResult read = gtfs::ReadFeedAt(g.folder);
    gtfs::ImportResult r = gtfs::ImportTrip(*read.feed, {g.tripId, 0, 0, false});
    if (!r.ok()) state.SkipWithError(r.error.toStdString().c_str());
    benchmark::DoNotOptimize(r.records);
  }
  state.SetBytesProcessed(state.iterations() * folderBytes());
}
BENCHMARK(BM_GtfsReadAndImportTrip)->Unit(benchmark::kMillisecond);

const gtfs::Feed* readFeed(benchmark::State& state) {
  static const gtfs::ReadResult read = gtfs::ReadFeedAt(feed().folder);
  if (!read.feed) state.SkipWithError(read.message().toStdString().c_str());
  return read.feed.get();
}

// Reference for the listing: the patterns alone (about 1250 of 100 stops).
void BM_GtfsPatterns(benchmark::State& state) {
  const gtfs::Feed* f = readFeed(state);
  if (!f) return;
  for (auto _ : state) benchmark::DoNotOptimize(gtfs::Patterns(*f));
}
BENCHMARK(BM_GtfsPatterns)->Unit(benchmark::kMillisecond);

// What --list adds to them: each pattern's trips, headsigns, service days and departures, and
// where the patterns alike at both ends part.
void BM_GtfsListingByTimeAndDay(benchmark::State& state) {
  const gtfs::Feed* f = readFeed(state);
  if (!f) return;
  for (auto _ : state) {
    const std::vector<gtfs::Pattern> patterns = gtfs::Patterns(*f);
    const std::vector<std::vector<int>> tripsOf = gtfs::TripsOfPatterns(*f, patterns);
    const std::vector<QStringList> parting = gtfs::PartingStops(*f, patterns);
    qsizetype chars = 0;
    for (size_t i = 0; i < patterns.size(); ++i) {
      std::vector<int32_t> leaves;
      for (const int t : tripsOf[i]) leaves.push_back(gtfs::FirstDeparture(f->trips[size_t(t)]));
      chars += gtfs::CompactTimes(leaves).size() + gtfs::Headsigns(*f, tripsOf[i]).size() +
               gtfs::ServiceDays(*f, f->trips[size_t(patterns[i].trip)].service).size() + parting[i].size();
    }
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_GtfsListingByTimeAndDay)->Unit(benchmark::kMillisecond);

// Reference for --all: each pattern's representative trip imported on its own, as many single
// imports would (each gathering its route's fare rules again).
void BM_GtfsImportEveryPattern(benchmark::State& state) {
  const gtfs::Feed* f = readFeed(state);
  if (!f) return;
  const std::vector<gtfs::Pattern> patterns = gtfs::Patterns(*f);
  for (auto _ : state) {
    int ok = 0;
    for (const gtfs::Pattern& p : patterns) ok += gtfs::ImportTrip(*f, {f->trips[size_t(p.trip)].id, 0, 0, false}).ok();
    benchmark::DoNotOptimize(ok);
  }
  state.counters["patterns"] = double(patterns.size());
}
BENCHMARK(BM_GtfsImportEveryPattern)->Unit(benchmark::kMillisecond);

// --all before it writes: numbering every pattern against an empty folder, importing each
// with its route's fare rules gathered once, and making each one's timetable.
void BM_GtfsAllPlanAndTimetables(benchmark::State& state) {
  const gtfs::Feed* f = readFeed(state);
  if (!f) return;
  const std::vector<gtfs::Pattern> patterns = gtfs::Patterns(*f);
  QTemporaryDir out;
  for (auto _ : state) {
    const GtfsBatch::Plan plan = GtfsBatch::MakePlan(*f, patterns, -1, {}, out.path(), out.path(), false);
    qsizetype bytes = 0;
    for (const GtfsBatch::Item& item : plan.items) bytes += gtfs::TimetableCsv(*f, item.result).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["patterns"] = double(patterns.size());
}
BENCHMARK(BM_GtfsAllPlanAndTimetables)->Unit(benchmark::kMillisecond);

}  // namespace
