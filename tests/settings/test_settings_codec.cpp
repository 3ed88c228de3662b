// The settings file's bytes: a file built from the format table reads into every field, ours
// writes exactly that table, and short, overrunning or random files never read as garbage.
#include "settings/IniCodec.h"
#include "support/ApiLib.h"

#include "settings/SettingsFiles.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using settingsfiles::HandBuiltFile;
using settingsfiles::HandBuiltRecord;

namespace {
constexpr int kHandBuiltTextBytes = 114;

void expectSameRecord(const SettingsRecord& got, const SettingsRecord& want) {
  EXPECT_TRUE(got.dataDir == want.dataDir) << got.dataDir.FareDataDir.toStdString();
  EXPECT_TRUE(got.panel == want.panel);
  EXPECT_TRUE(got.degitColor == want.degitColor);
  EXPECT_TRUE(got.chimei == want.chimei);
  EXPECT_TRUE(got.sound == want.sound);
  EXPECT_TRUE(got.seiriken == want.seiriken);
  EXPECT_TRUE(got.ctl == want.ctl);
  EXPECT_TRUE(got.formPos == want.formPos);
  EXPECT_TRUE(got.CustColors == want.CustColors);
  EXPECT_EQ(got.CellCount, want.CellCount);
  for (size_t i = 0; i < 50; ++i) EXPECT_TRUE(got.CellInfo[i] == want.CellInfo[i]) << "cell " << i + 1;
}
}  // namespace

TEST(SettingsCodec, FileBuiltFromTheTableReadsIntoEveryField) {
  const QByteArray file = HandBuiltFile();
  ASSERT_EQ(file.size(), IniCodec::kFixedSize + kHandBuiltTextBytes);
  const IniCodec::Decoded d = IniCodec::decode(file);
  ASSERT_TRUE(d.error.ok()) << d.error.number;
  ASSERT_TRUE(d.record.has_value());
  expectSameRecord(*d.record, HandBuiltRecord());
  // Spot checks in plain words, should the group comparison above ever be wrong.
  EXPECT_EQ(d.record->dataDir.TapeDataDir, QStringLiteral("/home/運転士/放送"));
  EXPECT_EQ(d.record->panel.UserPanelFile[2], QStringLiteral("～－パネル①"));
  EXPECT_EQ(d.record->seiriken.SeiriPlgFile, QStringLiteral("整理券.4SP"));
  EXPECT_EQ(d.record->sound.StepSoundColumn, 149);
  EXPECT_EQ(d.record->ctl.ChimeiScrollWait, 2500);
  EXPECT_EQ(d.record->CellInfo[49], (CellEntry{1, 0, 4}));
}

TEST(SettingsCodec, WritesExactlyTheTable) {
  EXPECT_EQ(IniCodec::encode(HandBuiltRecord()), HandBuiltFile());

  // Every text empty: 538 bytes, and the cell count is always written as 50.
  SettingsRecord empty;
  empty.CellCount = 7;
  const QByteArray bytes = IniCodec::encode(empty);
  ASSERT_EQ(bytes.size(), 538);
  const qsizetype cellCountAt = 538 - 300 - 2;
  EXPECT_EQ(uchar(bytes[cellCountAt]), 50);
  EXPECT_EQ(uchar(bytes[cellCountAt + 1]), 0);
  EXPECT_EQ(bytes.count('\0'), 538 - 1);
}

TEST(SettingsCodec, ReadsFiftyCellEntriesWhateverTheCountSays) {
  for (int count : {0, 3, 51, -1, 32767}) {
    QByteArray file = HandBuiltFile(count);
    file.append("trailing bytes are not ours");
    const IniCodec::Decoded d = IniCodec::decode(file);
    ASSERT_TRUE(d.error.ok()) << count;
    SettingsRecord want = HandBuiltRecord();
    want.CellCount = int16_t(count);
    expectSameRecord(*d.record, want);
  }
}

TEST(SettingsCodec, ShortFilesAreReportedNotGuessed) {
  const QByteArray file = HandBuiltFile();
  for (qsizetype n = 0; n < file.size(); ++n) {
    const IniCodec::Decoded d = IniCodec::decode(file.left(n));
    ASSERT_FALSE(d.record.has_value()) << n;
    ASSERT_EQ(d.error.number, 62) << n;
    EXPECT_EQ(d.error.description, QStringLiteral("ファイルにこれ以上データがありません。"));
    EXPECT_GE(d.failedAt, 0);
    EXPECT_LE(d.failedAt, n);
  }
}

TEST(SettingsCodec, TextCountRunningPastTheEndIsReported) {
  struct Case {
    const char* name;
    qsizetype at;  // offset of a text's count in HandBuiltFile
  } cases[] = {{"first text", 0}, {"last text (FixedDate)", 0}};
  QByteArray file = HandBuiltFile();
  // FixedDate's count sits 10 + 2 bytes before the CtlInfo group ends the texts.
  cases[1].at = file.size() - 300 - 2 - 68 - 8 - 22 - 10 - 2;
  ASSERT_EQ(uchar(file[cases[1].at]), 10);
  for (const Case& c : cases)
    for (uint16_t count : {uint16_t(0xFFFF), uint16_t(0x8000), uint16_t(file.size())}) {
      QByteArray bad = file;
      bad[c.at] = char(count & 0xFF);
      bad[c.at + 1] = char(count >> 8);
      const IniCodec::Decoded d = IniCodec::decode(bad);
      EXPECT_FALSE(d.record.has_value()) << c.name << " " << count;
      EXPECT_EQ(d.error.number, 62) << c.name << " " << count;
      EXPECT_EQ(d.failedAt, c.at) << c.name;
    }
}

TEST(SettingsCodec, RandomBytesNeverCrashAndNeverHalfRead) {
  QRandomGenerator rng(0x4B3331);
  int read = 0;
  for (int round = 0; round < 3000; ++round) {
    const int size = int(rng.bounded(2000));
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = char(rng.bounded(256));
    // Every other file mostly zeros, so that text counts are small and some read to the end.
    if (round % 2 == 0)
      for (char& c : bytes)
        if (rng.bounded(10) != 0) c = 0;
    const IniCodec::Decoded d = IniCodec::decode(bytes);
    EXPECT_EQ(d.record.has_value(), d.error.ok());
    if (d.record) {
      ++read;
      EXPECT_GE(size, 538);
    } else {
      EXPECT_EQ(d.error.number, 62);
    }
  }
  EXPECT_GT(read, 0);
}

TEST(SettingsCodec, JapaneseTextsRoundTripInCodePage932) {
  SettingsRecord r;
  r.dataDir.FareDataDir = QStringLiteral("C:/運賃/～①－.hy3 ﾊﾞｽ");
  r.seiriken.FixedDate = QStringLiteral("2027/01/02");
  const QByteArray bytes = IniCodec::encode(r);
  EXPECT_EQ(bytes.size(), 538 + ApiLib::ToSjis(r.dataDir.FareDataDir).size() + 10);
  EXPECT_EQ(bytes.mid(2, 5), QByteArray::fromHex("433A2F895E"));  // "C:/運"
  const IniCodec::Decoded d = IniCodec::decode(bytes);
  ASSERT_TRUE(d.record);
  EXPECT_EQ(d.record->dataDir.FareDataDir, r.dataDir.FareDataDir);
  EXPECT_EQ(d.record->seiriken.FixedDate, r.seiriken.FixedDate);
}

TEST(SettingsCodec, ACutThatLandsInsideADoubleByteCharacterLeavesItOutWhole) {
  // 65535 is odd: after an even run of two-byte characters the last one would lose its second
  // byte. Trail bytes that look like lead bytes (ー 81 5B, 院 89 40) and a one-byte katakana
  // (ｱ B1) must not throw the count off.
  struct Row {
    const char* name;
    QString text;
    qsizetype bytes;  // what is written of it
  } rows[] = {
      {"AllDoubleByte", QString(40000, QChar(0x3042)), 65534},
      {"TrailBytesInTheLeadRange", QString(20000, QChar(0x30FC)) + QString(20000, QChar(0x9662)), 65534},
      {"AfterTwoOneByteCharacters", QStringLiteral("ｱb") + QString(40000, QChar(0x3042)), 65534},
      {"AfterOneOneByteCharacter", QStringLiteral("ｱ") + QString(40000, QChar(0x3042)), 65535},
  };
  for (const Row& row : rows) {
    SettingsRecord r;
    r.sound.StepSound = row.text;
    r.sound.StepSound1 = QStringLiteral("after.wav");  // a field after the cut one still reads
    const QByteArray bytes = IniCodec::encode(r);
    const IniCodec::Decoded d = IniCodec::decode(bytes);
    ASSERT_TRUE(d.record) << row.name;
    const QByteArray written = ApiLib::ToSjis(d.record->sound.StepSound);
    EXPECT_EQ(written.size(), row.bytes) << row.name;
    // Every character read back is one that was written, in order, with none cut in half.
    EXPECT_TRUE(row.text.startsWith(d.record->sound.StepSound)) << row.name;
    EXPECT_FALSE(d.record->sound.StepSound.contains(QChar(0x30FB))) << row.name;  // ・ for a bad byte
    EXPECT_EQ(ApiLib::ToSjis(row.text).left(written.size()), written) << row.name;
    EXPECT_EQ(d.record->sound.StepSound1, QStringLiteral("after.wav")) << row.name;
  }
}

TEST(SettingsCodec, TextTooLongForItsCountIsCutAtAWholeCharacter) {
  SettingsRecord r;
  r.sound.StepSound = QStringLiteral("a") + QString(40000, QChar(0x3042));  // "a" + あ...
  const QByteArray bytes = IniCodec::encode(r);
  const IniCodec::Decoded d = IniCodec::decode(bytes);
  ASSERT_TRUE(d.record);
  // 1 + 2 * 32767 = 65535 bytes: the whole count, with no half character at the end.
  EXPECT_EQ(bytes.size(), 538 + 65535);
  EXPECT_EQ(d.record->sound.StepSound, QStringLiteral("a") + QString(32767, QChar(0x3042)));
}
