// The one rule that tells Shift-JIS from UTF-8 in the files users bring, and what decoding
// does with bytes that are neither.
#include "support/ApiLib.h"
#include "support/TextDecoder.h"

#include <gtest/gtest.h>

namespace {

QByteArray sjis(const char* utf8) { return ApiLib::ToSjis(QString::fromUtf8(utf8)); }

TEST(TextDecoder, DetectsTheEncodingByOneRule) {
  struct Row {
    const char* name;
    QByteArray bytes;
    TextEncoding want;
  } rows[] = {
      {"Empty", QByteArray(), TextEncoding::Utf8},
      {"Ascii", "Bus stop,1,170\r\n", TextEncoding::Utf8},
      {"Utf8Japanese", QStringLiteral("駅前,市役所前").toUtf8(), TextEncoding::Utf8},
      {"Utf8WithBom", "\xEF\xBB\xBF" + QStringLiteral("ﾃｽ").toUtf8(), TextEncoding::Utf8},
      {"Utf8KanaWithAccents", QStringLiteral("カフェ・Café").toUtf8(), TextEncoding::Utf8},
      {"ShiftJisKanji", sjis("駅前,市役所前"), TextEncoding::Sjis},
      // Half-width kana pairs that happen to be well-formed UTF-8: C3 BD reads "ý".
      {"ShiftJisThatIsValidUtf8", sjis("ﾃｽ"), TextEncoding::Sjis},
      {"ShiftJisPairsOnly", sjis("ﾃｽ,1\nﾄｶ,2\n"), TextEncoding::Sjis},
      {"BrokenUtf8", "\xE3\x81", TextEncoding::Sjis},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(TextDecoder::Detect(r.bytes), r.want);
  }
}

TEST(TextDecoder, DecodesWholeFilesAndSaysWhatDidNotRead) {
  struct Row {
    const char* name;
    QByteArray bytes;
    TextEncoding as;
    QString text;
    bool clean;
  } rows[] = {
      {"ShiftJisDetected", sjis("ﾃｽﾄ前\r\n"), TextEncoding::Auto, QStringLiteral("ﾃｽﾄ前\r\n"), true},
      {"BomSkipped", "\xEF\xBB\xBF" "a", TextEncoding::Auto, QStringLiteral("a"), true},
      {"Cp932Characters", sjis("①～"), TextEncoding::Sjis, QStringLiteral("①～"), true},
      // Each byte that does not read becomes a mark, and the text after it still reads.
      {"BadShiftJis", "\x82\xFF" "a" + sjis("駅"), TextEncoding::Sjis, QStringLiteral("・・a駅"), false},
      {"BadUtf8WhenToldUtf8", "a\xFF" "b", TextEncoding::Utf8, QStringLiteral("a\uFFFDb"), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const TextDecoder::Decoded d = TextDecoder::Decode(r.bytes, r.as);
    EXPECT_EQ(d.text, r.text);
    EXPECT_EQ(d.clean, r.clean);
  }
}

TEST(TextDecoder, RefusesUtf16WithOrWithoutAMark) {
  QByteArray le("\xFF\xFE");
  for (QChar c : QStringLiteral("駅前,1,170\r\n")) le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
  for (const QByteArray& b : {le, le.mid(2)}) {
    const TextDecoder::Decoded d = TextDecoder::Decode(b);
    EXPECT_TRUE(d.utf16);
    EXPECT_TRUE(d.text.isEmpty());
  }
  EXPECT_FALSE(TextDecoder::LooksUtf16(QByteArray("a\0b,1,2\r\n", 9)));
  EXPECT_TRUE(TextDecoder::Utf16Refusal(TextDecoder::Kind::Table).contains(QStringLiteral("Excel")));
}

TEST(TextDecoder, WellFormedUtf8IsJudgedStrictly) {
  const struct {
    QByteArray bytes;
    bool ok;
  } rows[] = {
      {"plain ascii longer than a word", true},
      {"\xE9\xA7\x85", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"abcdefgh\xE9\xA7", false},  // cut short
  };
  for (const auto& r : rows) EXPECT_EQ(TextDecoder::IsUtf8(r.bytes), r.ok) << r.bytes.toHex().constData();
}

}  // namespace
