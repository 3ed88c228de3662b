// Both voices read the stock phrases of an announcement as an announcer does: the fallback's
// MeCab pronunciations and Open JTalk's own analysis (its trace) against one table of phrases.
#include "SoundFixtures.h"
#include "sound/JapaneseReading.h"
#include "sound/Speech.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Phrase {
  const char* text;
  const char* reading;  // as an announcer reads it
};

const Phrase kPhrases[] = {
    {"次は、市役所前です。", "ツギワシヤクショマエデス"},
    {"お降りの方はお知らせください。", "オオリノカタワオシラセクダサイ"},
    {"県立病院へお越しの方は、こちらでお降りください。",
     "ケンリツビョウインエオコシノカタワコチラデオオリクダサイ"},
    {"このバスは、中央通り、県立病院前経由、北町車庫行きです。",
     "コノバスワチュウオウドオリケンリツビョウインマエケイユキタマチシャコユキデス"},
    {"駅前方面へお越しの方は、１２番のりばへどうぞ。",
     "エキマエホウメンエオコシノカタワジュウニバンノリバエドウゾ"},
    {"3番のりばから、北町車庫行きが発車します。", "サンバンノリバカラキタマチシャコユキガハッシャシマス"},
    {"運賃は２３０円です。", "ウンチンワニヒャクサンジュウエンデス"},
    {"お急ぎの方は、前の扉からお降りください。", "オイソギノカタワマエノトビラカラオオリクダサイ"},
    {"次は、東高校前行きの乗り場です。", "ツギワヒガシコウコウマエユキノノリバデス"},
    // Doors, fares, IC cards, transfers, priority seats, stop requests: 方 is the person (カタ),
    // the doors are the front and the middle one.
    {"整理券12番の方は、こちらでお降りください。",
     "セイリケンジュウニバンノカタワコチラデオオリクダサイ"},
    {"ご乗車の方は、前扉からお乗りください。", "ゴジョウシャノカタワマエトビラカラオノリクダサイ"},
    {"お乗り換えの方は、中扉からお降りください。", "オノリカエノカタワナカトビラカラオオリクダサイ"},
    {"ICカードをお持ちでない方は、整理券をお取りください。",
     "アイシーカードヲオモチデナイカタワセイリケンヲオトリクダサイ"},
    {"お体の不自由な方に、席をお譲りください。", "オカラダノフジユウナカタニセキヲオユズリクダサイ"},
    {"降りる方は、バスが停まってから席をお立ちください。",
     "オリルカタワバスガトマッテカラセキヲオタチクダサイ"},
    {"次、停まります。", "ツギトマリマス"},
    {"JRにお乗り換えの方は、次でお降りください。",
     "ジェイアールニオノリカエノカタワツギデオオリクダサイ"},
    // Numbers with what they count, and a thousands comma.
    {"運賃は1,250円です。", "ウンチンワセンニヒャクゴジュウエンデス"},
    {"8時15分発、緑町2丁目行きです。", "ハチジジュウゴフンハツミドリチョウニチョウメユキデス"},
    {"4号車は、3番線から1分後に発車します。",
     "ヨンゴウシャワサンバンセンカライップンゴニハッシャシマス"},
};

char16_t vowelOf(QChar c) {
  static const QString rows[5] = {
      QStringLiteral("アカサタナハマヤラワガザダバパャァ"), QStringLiteral("イキシチニヒミリギジヂビピィ"),
      QStringLiteral("ウクスツヌフムユルグズヅブプュゥ"), QStringLiteral("エケセテネヘメレゲゼデベペェ"),
      QStringLiteral("オコソトノホモヨロヲゴゾドボポョォ")};
  static const char16_t vowels[5] = {u'ア', u'イ', u'ウ', u'エ', u'オ'};
  for (int i = 0; i < 5; ++i)
    if (rows[i].contains(c)) return vowels[i];
  return 0;
}

// Katakana only, and a long vowel written one way (ケイユ and ケーユ are one reading).
QString normalised(const QString& reading) {
  QString out;
  for (QChar c : reading) {
    if (!((c.unicode() >= 0x30A1 && c.unicode() <= 0x30FA) || c.unicode() == 0x30FC)) continue;
    const char16_t v = out.isEmpty() ? 0 : vowelOf(out.back());
    const char16_t u = c.unicode();
    if (v && (u == v || (v == u'エ' && u == u'イ') || (v == u'オ' && u == u'ウ'))) c = QChar(0x30FC);
    out += c;
  }
  return out;
}

TEST(ReadingFixes, TheFallbackReadsTheAnnouncementPhrasesAsAnAnnouncerDoes) {
  ASSERT_TRUE(sound::ReadingAvailable()) << "MeCab's ipadic (mecab-ipadic-utf8) is missing";
  for (const Phrase& p : kPhrases) {
    SCOPED_TRACE(p.text);
    const QString reading = sound::JapaneseReading(QString::fromUtf8(p.text));
    EXPECT_EQ(normalised(reading), normalised(QString::fromUtf8(p.reading))) << reading.toStdString();
  }
}

// Open JTalk's pronunciations of a text, from its trace ("[Text analysis result]": the tenth
// field of each word, accent marks removed).
QString openJTalkReading(const sound::OpenJTalkSetup& s, const QString& text, const QString& trace) {
  QProcess p;
  p.start(s.program, {QStringLiteral("-x"), s.dictionary, QStringLiteral("-m"), s.voices.first(),
                      QStringLiteral("-ow"), QStringLiteral("/dev/null"), QStringLiteral("-ot"), trace});
  p.write(text.toUtf8() + '\n');
  p.closeWriteChannel();
  if (!p.waitForFinished(10000)) return QString();
  QFile f(trace);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  QString out;
  bool inAnalysis = false;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("[Text analysis result]")) {
      inAnalysis = true;
      continue;
    }
    if (!inAnalysis) continue;
    if (line.trimmed().isEmpty()) break;
    const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(','));
    if (fields.size() > 9) out += fields[9];
  }
  return out.remove(QChar(0x2019));
}

TEST(ReadingFixes, OpenJTalkReadsThemAlike) {
  const sound::OpenJTalkSetup setup = sound::OpenJTalkSetup::Detect();
  if (setup.program.isEmpty() || setup.dictionary.isEmpty() || setup.voices.isEmpty())
    GTEST_SKIP() << "Open JTalk with its voice (hts-voice-nitech-jp-atr503-m001) is not "
                    "installed: only the fallback's readings are checked";
  QTemporaryDir dir;
  for (const Phrase& p : kPhrases) {
    SCOPED_TRACE(p.text);
    // What the engine gives Open JTalk: the fixed words already in kana.
    const QString input = sound::ReadingFixedText(QString::fromUtf8(p.text));
    const QString reading = openJTalkReading(setup, input, dir.filePath(QStringLiteral("trace.txt")));
    EXPECT_EQ(normalised(reading), normalised(QString::fromUtf8(p.reading)))
        << reading.toStdString() << " from " << input.toStdString();
  }
}

TEST(CountedReading, ReadsACountWithItsSoundChanges) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"1", "分", "イップン"},   {"2", "分", "ニフン"},      {"3", "分", "サンプン"},
      {"6", "分", "ロップン"},   {"8", "分", "ハップン"},    {"10", "分", "ジュップン"},
      {"15", "分", "ジューゴフン"}, {"30", "分", "サンジュップン"}, {"4", "時", "ヨジ"},
      {"7", "時", "シチジ"},     {"9", "時", "クジ"},        {"12", "時", "ジューニジ"},
      {"1", "丁目", "イッチョーメ"}, {"2", "丁目", "ニチョーメ"}, {"4", "円", "ヨエン"},
      {"1,250", "円", "センニヒャクゴジューエン"}, {"3", "番線", "サンバンセン"},
      {"1", "人", "ヒトリ"},     {"12", "番", "ジューニバン"}, {"5", "", "ゴ"},
  };
  for (const auto& [digits, counter, reading] : cases)
    EXPECT_EQ(sound::CountedReading(QString::fromUtf8(digits), QString::fromUtf8(counter)),
              QString::fromUtf8(reading))
        << digits << counter;
  EXPECT_EQ(sound::LetterReading(QStringLiteral("IC")), QStringLiteral("アイシー"));
  EXPECT_EQ(sound::LetterReading(QStringLiteral("ＮＨＫ")), QStringLiteral("エヌエイチケー"));
}

// The fallback's voice is given kana and marks only: a Latin letter or a kanji the dictionary
// cannot read would switch espeak-ng to another language for the rest of the sentence.
TEST(ReadingFixes, TheFallbackIsGivenKanaOnly) {
  ASSERT_TRUE(sound::ReadingAvailable());
  for (const char* text : {"ICカードをタッチしてください。", "NHK前、JR線はお乗り換えです。",
                           "料金は¥230、ｑ㈱※です。"}) {
    const QString reading = sound::JapaneseReading(QString::fromUtf8(text));
    for (QChar c : reading) {
      const char16_t u = c.unicode();
      EXPECT_TRUE((u >= 0x3041 && u <= 0x30FF) || QStringLiteral("、。！？ ").contains(c))
          << text << ": " << QString(c).toStdString();
    }
  }
}

TEST(NumberReading, ReadsNumbersAsSpokenAndCodesDigitByDigit) {
  const std::pair<const char*, const char*> cases[] = {
      {"12", "ジューニ"},      {"１２", "ジューニ"},     {"230", "ニヒャクサンジュー"},
      {"300", "サンビャク"},   {"600", "ロッピャク"},    {"8000", "ハッセン"},
      {"2000", "ニセン"},      {"10000", "イチマン"},    {"1", "イチ"},
      {"0", "ゼロ"},           {"0120", "ゼロイチニゼロ"}, {"114", "ヒャクジューヨン"},
  };
  for (const auto& [digits, reading] : cases)
    EXPECT_EQ(sound::NumberReading(QString::fromUtf8(digits)), QString::fromUtf8(reading)) << digits;
}

}  // namespace
