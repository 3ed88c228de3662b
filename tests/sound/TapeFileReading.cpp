// Announcement files as others write them: quoting, spaces, line ends, bad flags, file names.
#include "SoundFixtures.h"
#include "sound/TapeFile.h"
#include "support/ApiLib.h"

#include <QDir>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

struct ParseCase {
  const char* name;
  const char* utf8;  // written as Shift-JIS
  bool ok;
  QList<sound::TapeEntry> entries;
};

sound::TapeEntry E(const char* text, int16_t link, int16_t snd) {
  return sound::TapeEntry{QString::fromUtf8(text), link, snd};
}

class TapeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TapeParse, ReadsEntriesByTheCommonConventions) {
  const ParseCase& c = GetParam();
  const sound::TapeFileResult r = sound::ParseTape(ApiLib::ToSjis(QString::fromUtf8(c.utf8)));
  ASSERT_EQ(r.ok, c.ok) << r.error.toStdString();
  if (!c.ok) return;
  ASSERT_EQ(r.entries.size(), c.entries.size());
  for (int i = 0; i < r.entries.size(); ++i) {
    EXPECT_EQ(r.entries[i].Text, c.entries[i].Text) << i;
    EXPECT_EQ(r.entries[i].LinkFlag, c.entries[i].LinkFlag) << i;
    EXPECT_EQ(r.entries[i].SoundFlag, c.entries[i].SoundFlag) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TapeParse,
    ::testing::Values(
        ParseCase{"ThreeLines",
                  "次は、市役所前です。,1,1\r\n次は、中央通りです。,0,2\r\n終点です。,1,3\r\n",
                  true,
                  {E("次は、市役所前です。", 1, 1), E("次は、中央通りです。", 0, 2),
                   E("終点です。", 1, 3)}},
        ParseCase{"QuotedCommasAndQuotes",
                  "\"次は, 市役所前です\",1,0\r\n\"「\"\"本町\"\"」です\",0,0", true,
                  {E("次は, 市役所前です", 1, 0), E("「\"本町\"」です", 0, 0)}},
        ParseCase{"SpacesAroundFields", "  駅前です  ,  1 , 2  \r\n", true,
                  {E("駅前です", 1, 2)}},
        ParseCase{"LineEndInsideQuotes", "\"一行目\r\n二行目\",0,1\r\n", true,
                  {E("一行目\r\n二行目", 0, 1)}},
        ParseCase{"UnixLineEndsAndBlankLines", "あ,1,0\n\n   \nい,0,1\n\n", true,
                  {E("あ", 1, 0), E("い", 0, 1)}},
        ParseCase{"MissingAndEmptyFlagsAreZero", "あ\r\nい,,\r\nう,1\r\n", true,
                  {E("あ", 0, 0), E("い", 0, 0), E("う", 1, 0)}},
        ParseCase{"FractionsRoundToEven", "あ,1.4,2.5\r\nい,0.5,3.5\r\n", true,
                  {E("あ", 1, 2), E("い", 0, 4)}},
        ParseCase{"TextInAFlag", "あ,1,0\r\nい,はい,0\r\n", false, {}},
        ParseCase{"FlagOutOf16Bits", "あ,40000,0\r\n", false, {}},
        ParseCase{"Empty", "", false, {}},
        ParseCase{"OnlyBlankLines", "\r\n\r\n", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TapeParseJunk, SurvivesAnyBytes) {
  QByteArray junk;
  for (int i = 0; i < 4096; ++i) junk += char((i * 131 + 7) % 256);
  junk += "\"unterminated";
  const sound::TapeFileResult r = sound::ParseTape(junk);
  (void)r;  // ok or not, never a crash
  SUCCEED();
}

TEST(TapeFileName, IsFoundWhateverTheCaseOfItsLetters) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QLatin1Char('/');
  soundtest::WriteFile(dir, "12Tp.csv", "a,0,0\r\n");
  soundtest::WriteFile(dir, "7tp.csv", "a,0,0\r\n");
  EXPECT_EQ(sound::FindTapeFile(folder, "12"), folder + "12Tp.csv");
  EXPECT_EQ(sound::FindTapeFile(folder, "7"), folder + "7tp.csv");
  // A folder given without its separator, or with the Windows one.
  EXPECT_EQ(sound::FindTapeFile(dir.path(), "12"), folder + "12Tp.csv");
  EXPECT_EQ(sound::FindTapeFile(dir.path() + "\\", "12"), folder + "12Tp.csv");
  EXPECT_TRUE(sound::FindTapeFile(folder, "13").isEmpty());
  EXPECT_TRUE(sound::FindTapeFile(folder, "../12").isEmpty());
}

TEST(TapeFileText, IsUtf8WhenMarkedOrWhenItReadsAsUtf8AndShiftJisOtherwise) {
  const QString japanese = QStringLiteral("次は、市役所前です。");
  const struct {
    const char* name;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"Utf8WithBom", QByteArray("\xEF\xBB\xBF") + japanese.toUtf8() + ",1,1\r\n", japanese},
      {"Utf8", japanese.toUtf8() + ",1,1\r\n", japanese},
      {"Utf8WithALatinLetter", QStringLiteral("カフェ・Café前です").toUtf8() + ",0,0\r\n",
       QStringLiteral("カフェ・Café前です")},
      {"ShiftJis", ApiLib::ToSjis(japanese) + ",1,1\r\n", japanese},
      // "ﾃｽ" in Shift-JIS is C3 BD: valid UTF-8 by chance ("ý"), and still Shift-JIS.
      {"ShiftJisThatIsValidUtf8", ApiLib::ToSjis(QStringLiteral("ﾃｽﾄ前")) + ",0,0\r\n",
       QStringLiteral("ﾃｽﾄ前")},
      {"ShiftJisHalfWidthOnly", ApiLib::ToSjis(QStringLiteral("ﾃｽ")) + ",0,0\r\n", QStringLiteral("ﾃｽ")},
      {"Ascii", QByteArray("Bus stop,0,0\r\n"), QStringLiteral("Bus stop")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const sound::TapeFileResult r = sound::ParseTape(c.bytes);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.entries.value(0).Text, c.text);
  }
}

TEST(TapeFileSpecial, ALinkToADeviceOrAFifoOrAFolderIsRefusedAtOnceWithAReason) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QLatin1Char('/');
  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("12tp.csv")));
  ASSERT_TRUE(QFile::link(fifo, dir.filePath("13Tp.csv")));
  ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("14tp.csv")).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("15Tp.csv"));
  for (const char* route : {"12", "13", "14", "15"}) {
    SCOPED_TRACE(route);
    EXPECT_TRUE(sound::FindTapeFile(folder, route).isEmpty()) << "only a regular file is one";
    // Read directly, each gives its reason and no hang, no endless read.
    const QString path = QDir(dir.path()).entryList({QString::fromLatin1(route) + "*"},
                                                    QDir::AllEntries | QDir::System).value(0);
    ASSERT_FALSE(path.isEmpty());
    sound::TapeFileResult r;
    EXPECT_TRUE(soundtest::FinishesWithin(
        1000, [&] { r = sound::ReadTapeFile(dir.filePath(path)); }, fifo));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("not a regular file")) << r.error.toStdString();
  }
}

TEST(TapeSampleData, Route12AnnouncesEveryStopAndStepsTheDisplayToEach) {
  const sound::TapeFileResult r =
      sound::ReadTapeFile(sound::FindTapeFile(QStringLiteral(K31_SOURCE_DIR "/data/sample/"), "12"));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  int links = 0;
  for (const sound::TapeEntry& e : r.entries) {
    EXPECT_FALSE(e.Text.isEmpty());
    links += e.LinkFlag == 1;
  }
  // Ten steps take the display from 駅前 to 北町車庫.
  EXPECT_EQ(links, 10);
  const QStringList stops = {"市役所前", "中央通り", "県立病院前", "本町二丁目", "図書館・美術館前",
                             "山下公園", "東高校前", "緑ヶ丘団地", "運動公園入口", "北町車庫"};
  int next = 0;
  for (const sound::TapeEntry& e : r.entries)
    if (e.LinkFlag == 1 && next < stops.size()) EXPECT_TRUE(e.Text.contains(stops[next++]));
  EXPECT_EQ(next, stops.size());
}

}  // namespace
