// The Shift-JIS codec and the byte-wise helpers on the texts the board's files carry.
#include "support/ApiLib.h"
#include "support/KVP4Res.h"

#include <QDir>
#include <gtest/gtest.h>

using ApiLib::FromSjis;
using ApiLib::ToSjis;

TEST(SjisCodec, EncodesTheCharactersWhereCp932DiffersFromShiftJis) {
  struct Row {
    const char* utf8;
    QByteArray sjis;
  } rows[] = {
      {"～", QByteArray("\x81\x60")},          // FULLWIDTH TILDE, not WAVE DASH
      {"－", QByteArray("\x81\x7C")},          // FULLWIDTH HYPHEN-MINUS
      {"①", QByteArray("\x87\x40")},          // NEC special row
      {"ｱｲｳ", QByteArray("\xB1\xB2\xB3")},    // half-width katakana, one byte each
      {"駅前12", QByteArray("\x89\x77\x91\x4F" "12")},
  };
  for (const auto& r : rows) {
    const QString text = QString::fromUtf8(r.utf8);
    EXPECT_EQ(ToSjis(text), r.sjis) << r.utf8;
    EXPECT_EQ(FromSjis(r.sjis), text) << r.utf8;
  }
}

TEST(SjisCodec, SurvivesWhatItCannotConvert) {
  // A character outside CP932 becomes '?', a broken lead byte a middle dot; neither throws.
  EXPECT_EQ(ToSjis(QStringLiteral("a😀b")), QByteArray("a?b"));
  const QString broken = FromSjis(QByteArray("\x81"));
  EXPECT_FALSE(broken.isEmpty());
  EXPECT_EQ(FromSjis(QByteArray()), QString());
}

TEST(ByteHelpers, CountAndCutTheShiftJisForm) {
  const QString mixed = QStringLiteral("AB駅ｱ前");  // 1+1+2+1+2 bytes
  EXPECT_EQ(KVP4Res::LenB_ASCII(mixed), 7);
  EXPECT_EQ(KVP4Res::LenB_ASCII(QString()), 0);
  EXPECT_EQ(KVP4Res::MidB_ASCII(mixed, 1, 2), QStringLiteral("AB"));
  EXPECT_EQ(KVP4Res::MidB_ASCII(mixed, 3, 2), QStringLiteral("駅"));
  EXPECT_EQ(KVP4Res::MidB_ASCII(mixed, 6, 2), QStringLiteral("前"));
  EXPECT_EQ(KVP4Res::MidB_ASCII(mixed, 8, 2), QString());   // past the end
  EXPECT_EQ(KVP4Res::MidB_ASCII(mixed, 7, 2).size(), 1);    // only the byte that is there
  const QByteArray bytes = ToSjis(mixed);
  EXPECT_EQ(KVP4Res::MidB_ASCII(bytes, 5, 3), bytes.mid(4, 3));
  EXPECT_EQ(KVP4Res::MidB_ASCII(bytes, 0, 2), QByteArray());
}

TEST(FileFilter, SplitsNulSeparatedPairs) {
  const QString filter = QStringLiteral("Waveサウンド(*.wav)") + QChar(u'\0') +
                         QStringLiteral("*.wav") + QChar(u'\0') + QStringLiteral("MP3(*.mp3)") +
                         QChar(u'\0') + QStringLiteral("*.mp3") + QChar(u'\0') + QChar(u'\0');
  const auto pairs = KVP4Res::ParseFilter(filter);
  ASSERT_EQ(pairs.size(), 2);
  EXPECT_EQ(pairs[0].second, QStringLiteral("*.wav"));
  EXPECT_EQ(pairs[1].first, QStringLiteral("MP3(*.mp3)"));
}

TEST(PlatformTexts, DatesTimesUnitsAndColours) {
  const QDateTime t(QDate(2026, 12, 5), QTime(9, 5, 7));
  EXPECT_EQ(ApiLib::DateText(t), QStringLiteral("12-05-2026"));
  EXPECT_EQ(ApiLib::TimeText(t), QStringLiteral("09:05:07"));
  EXPECT_EQ(ApiLib::SlashDateText(t.date()), QStringLiteral("2026/12/05"));
  EXPECT_EQ(ApiLib::TwipsToPx(10650), 710);
  EXPECT_EQ(ApiLib::TwipsToPx(5385), 359);
  EXPECT_EQ(ApiLib::PxToTwips(244), 3660);
  EXPECT_EQ(ApiLib::ColorFromBgr(0x72D2F8), QColor(248, 210, 114));
  EXPECT_EQ(ApiLib::BgrFromColor(QColor(0, 128, 0)), 0x8000u);
  EXPECT_FALSE(ApiLib::FileExists(QString()));
  EXPECT_FALSE(ApiLib::FileExists(QDir::tempPath()));
  EXPECT_NE(KVP4Res::GetOsInfo(), QStringLiteral("Windows Vista"));
}

TEST(ProgramName, IsTheModelNumber) {
  EXPECT_EQ(ApiLib::ProgramBaseName(), QStringLiteral("K31_000"));
  EXPECT_TRUE(ApiLib::ProgramDir().contains(QStringLiteral("k31-tests")));
}
