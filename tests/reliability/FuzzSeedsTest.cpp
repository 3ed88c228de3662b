// The fuzz targets' starting corpus: one small valid file of each kind the board reads, made
// by the same helpers the other tests build their files with. Each seed must be accepted by its
// reader, or the fuzzer would start from files that never reach the deep paths.
// K31_FUZZ_SEEDS=<folder> keeps the seeds there (scripts/fuzz.sh); otherwise they are only checked.
#include "route/DataIo.h"
#include "route/FareCsv.h"
#include "route/FareFiles.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsFixtures.h"
#include "gtfs/GtfsSource.h"
#include "plugin/PluginFixtures.h"
#include "plugin/SeirikenPlugin.h"
#include "settings/IniCodec.h"
#include "settings/SettingsFiles.h"
#include "sound/TapeFile.h"
#include "support/ApiLib.h"

#include "../../fuzz/GtfsBundle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Seed {
  const char* target;  // the fuzz target's name without "fuzz_"
  const char* name;
  QByteArray bytes;
  int entries = 0;  // announcement files: how many entries they hold
};

QList<Seed> Seeds() {
  using consoletest::MakeStops;
  QList<Seed> s;
  s.append({"fare_hy3", "one_stop.hy3", DataIo::EncodeFareData(MakeStops(1))});
  s.append({"fare_hy3", "five_stops.hy3", DataIo::EncodeFareData(MakeStops(5))});
  std::vector<DataIo::StopRecord> odd = MakeStops(3);
  odd[1].Chimei.clear();
  odd[2].Col[7] = -1;
  odd[2].Col[150] = 32767;
  s.append({"fare_hy3", "empty_name.hy3", DataIo::EncodeFareData(odd)});

  s.append({"fare_csv", "three_utf8.csv", FareCsv::Write(MakeStops(3), FareCsv::Encoding::Utf8)});
  s.append({"fare_csv", "two_sjis.csv", FareCsv::Write(MakeStops(2), FareCsv::Encoding::Sjis)});
  s.append({"fare_csv", "short_rows.csv", QByteArray("停留所名,整理券番号\r\n駅前,1,100\r\n\"市役所,前\",2,,120\r\n")});

  s.append({"tape_file", "three.csv",
            ApiLib::ToSjis(QStringLiteral("次は、駅前です,0,1\r\n\"次は、\"\"市役所前\"\"です\",1,2\r\n"
                                          "  \"終点、\r\n車庫前です\",1,3\r\n")),
            3});
  s.append({"tape_file", "no_flags.csv", ApiLib::ToSjis(QStringLiteral("発車します\n\n次は、本町です,,\r")), 2});

  s.append({"settings_file", "defaults.in4", IniCodec::encode(SettingsRecord())});
  s.append({"settings_file", "hand_built.in4", settingsfiles::HandBuiltFile()});

  plugintest::PluginText plain;
  s.append({"ticket_plugin", "plain.4SP", plain.utf8()});
  plugintest::PluginText corps;
  corps.info["CorpChange"] = "1";
  corps.corps = QStringList{"東西バス", "南北交通"};
  corps.draw << "Line x1=0 y1=0 x2=3000 y2=1500 pen=30"
             << "Box x=15 y=15 w=600 h=300 pen=0 fill=#FFFF00"
             << "Font face=\"ＭＳ 明朝\" size=12 bold=1"
             << "Text x=30 y=600 w=2900 align=center text=\"{Teimei} {Date:yyyy/MM/dd} {Time:HH:mm}\""
             << "Text x=30 y=900 text=\"{Corp}\"";
  s.append({"ticket_plugin", "corps.4SP", corps.utf8()});

  // GTFS feeds: as tables in one file and as zip archives.
  gtfstest::MiniFeed feed;
  feed.stop("P", "中央駅", "", "", "1").stop("P-1", "中央駅1番", "Z1", "P").stop("S2", "\"北\",口", "Z2")
      .stop("S3", "終点", "Z3").route("R1").trip("R1", "T1", {"P-1", "S2", "S3"}, {1})
      .trip("R1", "T2", {"P-1", "S3"}).fare("F1", 200).fare("F2", 260)
      .rule("F1", "R1", "Z1", "Z2").rule("F2", "R1", "Z1", "Z3").rule("F1", "R1", "Z2", "Z3")
      .reading("P", "ちゅうおうえき");
  gtfstest::Style crlf;
  crlf.crlf = crlf.bom = crlf.quoteAll = true;
  s.append({"gtfs", "small.txt", gtfsbundle::Join(feed.bytes())});
  s.append({"gtfs", "small_crlf_bom.txt", gtfsbundle::Join(feed.bytes(crlf))});
  s.append({"gtfs", "small_in_folder.zip", gtfstest::MakeZip(gtfstest::ZipEntries(feed.bytes(), QStringLiteral("feed")))});
  s.append({"gtfs", "small_stored.zip", gtfstest::MakeZip(gtfstest::ZipEntries(feed.bytes()), true)});
  QMap<QString, QByteArray> sample;
  QDirIterator it(QStringLiteral(K31_SOURCE_DIR "/data/gtfs/mlit-sample"), {QStringLiteral("*.txt")}, QDir::Files);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) sample.insert(it.fileName(), f.readAll());
  }
  s.append({"gtfs", "mlit_sample.txt", gtfsbundle::Join(sample)});
  return s;
}

}  // namespace

TEST(FuzzSeeds, EachSeedIsAcceptedByItsReader) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QByteArray keep = qgetenv("K31_FUZZ_SEEDS");
  const QString root = keep.isEmpty() ? tmp.path() : QString::fromLocal8Bit(keep);
  for (const Seed& seed : Seeds()) {
    SCOPED_TRACE(seed.name);
    const QString target = QString::fromLatin1(seed.target);
    if (target == "fare_hy3") {
      const DataIo::DecodedFareData d = DataIo::DecodeFareData(seed.bytes);
      EXPECT_TRUE(d.problem.ok());
      EXPECT_GT(d.count, 0);
    } else if (target == "fare_csv") {
      const FareCsv::ParseResult r = FareCsv::Parse(seed.bytes);
      EXPECT_TRUE(r.ok()) << FareCsv::Describe(r.error).toStdString();
    } else if (target == "tape_file") {
      const sound::TapeFileResult r = sound::ParseTape(seed.bytes);
      EXPECT_TRUE(r.ok) << r.error.toStdString();
      EXPECT_EQ(r.entries.size(), seed.entries);
    } else if (target == "settings_file") {
      EXPECT_TRUE(IniCodec::decode(seed.bytes).error.ok());
    } else if (target == "ticket_plugin") {
      const Seiriken::ParseResult r = Seiriken::Parse(seed.bytes);
      EXPECT_TRUE(r.plugin) << r.error.toStdString();
    } else if (target == "gtfs") {
      std::unique_ptr<gtfs::FeedSource> src;
      if (seed.bytes.startsWith("PK")) src = gtfs::OpenZipBytes(seed.bytes, QStringLiteral("seed")).source;
      else src = gtfs::MemorySource(gtfsbundle::Split(seed.bytes));
      ASSERT_TRUE(src);
      const gtfs::ReadResult r = gtfs::ReadFeed(*src);
      EXPECT_TRUE(r.feed) << r.message().toStdString();
    } else {
      ADD_FAILURE() << "no reader for " << seed.target;
    }
    const QString dir = root + QStringLiteral("/") + target;
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + QStringLiteral("/") + QString::fromLatin1(seed.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(seed.bytes), seed.bytes.size());
  }
}
