// Comma-separated tables as spreadsheets and editors write them: quotes, line ends, blanks, the
// byte-order mark, the line each record starts on, and every bound; a stream cut anywhere
// reads the same as the bytes in memory.
#include "support/CsvReader.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Table {
  std::vector<std::vector<std::string>> records;
  std::vector<qint64> lines;
  CsvReader::Error error = CsvReader::Error::None;
  qint64 errorLine = 0;
  int errorField = -1;
  bool operator==(const Table&) const = default;
};

Table readAll(CsvReader& r) {
  Table t;
  while (r.next()) {
    std::vector<std::string> fields;
    for (int i = 0; i < r.size(); ++i) fields.emplace_back(r.field(i));
    t.records.push_back(std::move(fields));
    t.lines.push_back(r.line());
  }
  t.error = r.error();
  if (r.failed()) {
    t.errorLine = r.errorLine();
    t.errorField = r.errorField();
  }
  return t;
}

// Hands the bytes over in pieces of `step`, so records and marks straddle every boundary.
class Trickle : public ByteSource {
public:
  Trickle(QByteArray bytes, qint64 step) : bytes_(std::move(bytes)), step_(step) {}
  qint64 read(char* buf, qint64 max) override {
    const qint64 n = std::min({max, step_, qint64(bytes_.size()) - at_});
    if (failAt_ >= 0 && at_ + n > failAt_) return -1;
    std::copy_n(bytes_.constData() + at_, n, buf);
    at_ += n;
    return n;
  }
  QString errorString() const override { return QStringLiteral("入出力エラー"); }
  qint64 failAt_ = -1;

private:
  QByteArray bytes_;
  qint64 step_;
  qint64 at_ = 0;
};

using V = std::vector<std::vector<std::string>>;

struct Case {
  const char* name;
  QByteArray bytes;
  V records;
  std::vector<qint64> lines;
};

const Case kCases[] = {
    {"LineEndsOfEveryKind", "a,b\r\nc\nd,e\rf", {{"a", "b"}, {"c"}, {"d", "e"}, {"f"}}, {1, 2, 3, 4}},
    {"QuotesHoldSeparatorsLineEndsAndQuotes", "\"a,b\",\"x\"\"y\"\r\n\"1\r\n2\n3\",z\r\nlast",
     {{"a,b", "x\"y"}, {"1\r\n2\n3", "z"}, {"last"}}, {1, 2, 5}},
    {"BlanksAroundUnquotedFieldsAndBeforeQuotes", "  a  , \t\"b \" ,c\t\n", {{"a", "b ", "c"}}, {1}},
    {"BlankLinesAreNoRecords", "\n  \na\r\n\r\n\"\"\n", {{"a"}, {""}}, {3, 5}},
    {"EmptyFieldsAndATrailingSeparator", ",,\na,", {{"", "", ""}, {"a", ""}}, {1, 2}},
    {"ByteOrderMarkIsNoPartOfTheFirstField", "\xEF\xBB\xBFid,name\n1,x\n", {{"id", "name"}, {"1", "x"}}, {1, 2}},
    {"TextAfterTheClosingQuoteIsKept", "\"ab\"cd,e\n", {{"abcd", "e"}}, {1}},
    {"AQuoteInsideAFieldIsACharacter", "ab\"c,d\n", {{"ab\"c", "d"}}, {1}},
    // Shift-JIS trail bytes and UTF-8 sequences never take a separator's or a quote's value.
    {"ShiftJisAndUtf8SplitOnTheirBytes", "\x83\x5C,\x95\x5C\n\xE9\xA7\x85,\"\x89\x77\"\n",
     {{"\x83\x5C", "\x95\x5C"}, {"\xE9\xA7\x85", "\x89\x77"}}, {1, 2}},
    {"LongRecordsCrossTheBlocksOfTheFastPath",
     QByteArray(100, 'x') + "," + QByteArray(70, 'y') + "\n" + QByteArray(130, 'z') + "\n",
     {{std::string(100, 'x'), std::string(70, 'y')}, {std::string(130, 'z')}}, {1, 2}},
};

TEST(CsvReader, ReadsTheConventionsInMemoryAndFromAStreamCutAnywhere) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Table want{c.records, c.lines};
    CsvReader inMemory(c.bytes);
    EXPECT_EQ(readAll(inMemory), want);
    for (qint64 step : {1, 2, 3, 7, 64, 1 << 20}) {
      SCOPED_TRACE(step);
      Trickle source(c.bytes, step);
      CsvReader streamed(source);
      EXPECT_EQ(readAll(streamed), want);
    }
  }
}

// A table handed out in pieces, each from a record's start: told the line and the records
// before it, a piece reads as the rest of the whole does, its lines, its bound and its errors.
TEST(CsvReader, APieceFromARecordsStartReadsAsTheRestOfTheWhole) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CsvReader whole(c.bytes);
    std::vector<qint64> starts{whole.consumed()}, nextLines{whole.nextLine()};
    while (whole.next()) {
      starts.push_back(whole.consumed());
      nextLines.push_back(whole.nextLine());
    }
    ASSERT_EQ(starts.size(), c.records.size() + 1);
    for (size_t k = 1; k < starts.size(); ++k) {
      SCOPED_TRACE(k);
      CsvOptions o;
      o.firstLine = nextLines[k - 1];
      o.recordsBefore = qint64(k - 1);
      o.byteOrderMark = false;
      const QByteArray rest = c.bytes.mid(starts[k - 1]);
      const Table want{V(c.records.begin() + qsizetype(k - 1), c.records.end()),
                       std::vector<qint64>(c.lines.begin() + qsizetype(k - 1), c.lines.end())};
      CsvReader inMemory(rest, o);
      EXPECT_EQ(readAll(inMemory), want);
      EXPECT_EQ(inMemory.records(), qint64(c.records.size()));
      Trickle source(rest, 3);
      CsvReader streamed(source, o);
      EXPECT_EQ(readAll(streamed), want);
      // The bound on records counts those before the piece.
      o.maxRecords = qint64(c.records.size()) - 1;
      CsvReader bounded(rest, o);
      const Table cut = readAll(bounded);
      EXPECT_EQ(cut.error, CsvReader::Error::TooManyRecords);
      EXPECT_EQ(cut.errorLine, c.lines.back());
    }
  }
  // Only a table's own first bytes may hold a byte-order mark.
  CsvOptions later;
  later.byteOrderMark = false;
  const QByteArray marked("\xEF\xBB\xBF" "a,b\n");
  CsvReader r(marked, later);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.field(0), "\xEF\xBB\xBF" "a");
}

TEST(CsvReader, ATabSeparatorIsNoBlank) {
  CsvOptions o;
  o.separator = '\t';
  const QByteArray bytes = "a\t\tb\t \"c\" \n";
  CsvReader r(bytes, o);
  EXPECT_EQ(readAll(r).records, (V{{"a", "", "b", "c"}}));
}

TEST(CsvReader, OptionsForStricterAndLooserFormats) {
  struct Row {
    const char* name;
    QByteArray bytes;
    CsvOptions options;
    Table want;
  };
  CsvOptions untrimmed;
  untrimmed.trimBlanks = false;
  CsvOptions drop;
  drop.afterQuote = CsvOptions::AfterQuote::Drop;
  CsvOptions strict;
  strict.afterQuote = CsvOptions::AfterQuote::Refuse;
  strict.refuseStrayQuote = true;
  CsvOptions openEnded;
  openEnded.refuseUnclosedQuote = false;
  using E = CsvReader::Error;
  const Row rows[] = {
      {"Untrimmed", " a ,b\n", untrimmed, {V{{" a ", "b"}}, {1}}},
      {"DroppedAfterQuote", "\"a\"bc,d\n", drop, {V{{"a", "d"}}, {1}}},
      {"BlanksAfterAQuoteAreAllowedWhenStrict", "\"a\"  ,b\n", strict, {V{{"a", "b"}}, {1}}},
      {"TextAfterQuoteRefused", "x\n\"a\"b,c\n", strict, {V{{"x"}}, {1}, E::TextAfterQuote, 2, 0}},
      {"StrayQuoteRefused", "x,y\nz,a\"b\n", strict, {V{{"x", "y"}}, {1}, E::StrayQuote, 2, 1}},
      {"UnclosedQuoteRefused", "x\n\"a,\nb\n", {}, {V{{"x"}}, {1}, E::UnclosedQuote, 2, 0}},
      {"UnclosedQuoteRunsToTheEnd", "x\n\"a,\nb\n", openEnded, {V{{"x"}, {"a,\nb\n"}}, {1, 2}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CsvReader reader(r.bytes, r.options);
    EXPECT_EQ(readAll(reader), r.want);
    EXPECT_EQ(reader.errorText().isEmpty(), r.want.error == E::None);
  }
}

TEST(CsvReader, EveryBoundHoldsAndSaysWhere) {
  using E = CsvReader::Error;
  {
    CsvOptions o;
    o.maxRecordBytes = 16;
    const QByteArray bytes = "short\n" + QByteArray(40, 'x') + "\nnever\n";
    for (qint64 step : {1, 5, 1 << 20}) {
      Trickle source(bytes, step);
      CsvReader r(source, o);
      const Table t = readAll(r);
      EXPECT_EQ(t.records, (V{{"short"}}));
      EXPECT_EQ(t.error, E::RecordTooLong);
      EXPECT_EQ(t.errorLine, 2);
    }
    // A quoted field that never closes is no way round the bound.
    Trickle source("\"" + QByteArray(1000, 'x'), 7);
    CsvReader r(source, o);
    EXPECT_EQ(readAll(r).error, E::RecordTooLong);
  }
  {
    CsvOptions o;
    o.maxRecords = 2;
    CsvReader r(QByteArrayView("a\n\nb\nc\n"), o);
    const Table t = readAll(r);
    EXPECT_EQ(t.records.size(), 2u);
    EXPECT_EQ(t.error, E::TooManyRecords);
    EXPECT_EQ(t.errorLine, 4);
  }
  {
    // Fields past the kept ones are counted, and the first with text is found where it stands.
    CsvOptions o;
    o.maxFields = 2;
    const QByteArray bytes = "a,b" + QByteArray(100000, ',') + " x ,\n";
    CsvReader r(bytes, o);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.size(), 2);
    EXPECT_EQ(r.fieldCount(), 100003);
    EXPECT_EQ(r.firstExtraWithText(), 100001);
  }
  {
    Trickle source("a,b\nc,d\n" + QByteArray(4000, 'e'), 3);
    source.failAt_ = 20;
    CsvReader r(source);
    const Table t = readAll(r);
    EXPECT_EQ(t.records, (V{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(t.error, E::Source);
    EXPECT_TRUE(r.errorText().contains(QStringLiteral("入出力エラー")));
  }
}

TEST(CsvReader, TellsARecordOfAsciiFromOneThatNeedsDecoding) {
  const QByteArray bytes = "id,name\n1,\xE9\xA7\x85\n" + QByteArray(80, 'a') + ",\"\x89\x77\"\n";
  CsvReader r(bytes);
  std::vector<bool> ascii;
  while (r.next()) ascii.push_back(r.ascii());
  EXPECT_EQ(ascii, (std::vector<bool>{true, false, false}));
}

}  // namespace

namespace {

// Tables made of the bytes that matter, in every mix: the block-at-a-time path (bytes in
// memory) and the byte-at-a-time path (a stream fed one byte at a time) must agree.
TEST(CsvReader, TheFastAndTheCarefulPathsAgreeOnAnyMixOfQuotesBlanksAndLineEnds) {
  const char alphabet[] = {'a', 'b', ' ', '\t', ',', '"', '\r', '\n', '\xE9', ';'};
  uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  CsvOptions strict;
  strict.afterQuote = CsvOptions::AfterQuote::Refuse;
  strict.refuseStrayQuote = true;
  strict.trimBlanks = false;
  CsvOptions loose;
  loose.afterQuote = CsvOptions::AfterQuote::Drop;
  loose.refuseUnclosedQuote = false;
  loose.maxFields = 3;
  CsvOptions tabs;
  tabs.separator = '\t';
  for (int round = 0; round < 400; ++round) {
    QByteArray bytes;
    const int n = int(rnd() % 400);
    // Mostly letters, so records run long enough to fill whole blocks.
    for (int i = 0; i < n; ++i) bytes += rnd() % 3 ? 'a' : alphabet[rnd() % sizeof alphabet];
    for (const CsvOptions& o : {CsvOptions(), strict, loose, tabs}) {
      CsvReader inMemory(bytes, o);
      const Table want = readAll(inMemory);
      Trickle source(bytes, 1);
      CsvReader streamed(source, o);
      ASSERT_EQ(readAll(streamed), want) << round << ": " << bytes.toHex().constData();
    }
  }
}

}  // namespace
