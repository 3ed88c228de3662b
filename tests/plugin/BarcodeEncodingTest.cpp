// Bar-code encoding: the element widths of NW-7 and ITF for known data, and the data each
// code refuses.
#include "plugin/Barcode.h"

#include <gtest/gtest.h>

namespace {
// Widths as a string of n (narrow) and w (wide), bar and space alternating.
std::string Shape(const Barcode::Elements& e, int ratio) {
  std::string s;
  for (int w : e) s += w == ratio ? 'w' : 'n';
  return s;
}
}  // namespace

TEST(Barcode, Nw7CharactersAndFrame) {
  // A = 0011010, 1 = 0000110, B = 0101001, with a narrow gap between characters.
  const auto e = Barcode::EncodeNW7("A1B", 3);
  ASSERT_TRUE(e);
  EXPECT_EQ(Shape(*e, 3), "nnwwnwn" "n" "nnnnwwn" "n" "nwnwnnw");
  EXPECT_EQ(Barcode::TotalUnits(*e), (4 + 3 * 3) + 1 + (5 + 2 * 3) + 1 + (4 + 3 * 3));
  // Data without start and stop is framed in A ... A; lower case start codes are the same.
  EXPECT_EQ(*Barcode::EncodeNW7("1", 3), *Barcode::EncodeNW7("A1A", 3));
  EXPECT_EQ(*Barcode::EncodeNW7("a1b", 2), *Barcode::EncodeNW7("A1B", 2));
  for (const char* bad : {"", "A1X", "AB1A", "A1A2A", "12E4"})
    EXPECT_FALSE(Barcode::EncodeNW7(bad, 3)) << bad;
}

TEST(Barcode, ItfPairsInterleave) {
  // Start nnnn; "12": bars of 1 (wnnnw) interleaved with spaces of 2 (nwnnw); stop wnn.
  const auto e = Barcode::EncodeITF("12", 3);
  ASSERT_TRUE(e);
  EXPECT_EQ(Shape(*e, 3), "nnnn" "wnnwnnnnww" "wnn");
  EXPECT_EQ(*Barcode::EncodeITF("5", 3), *Barcode::EncodeITF("05", 3)) << "odd count padded";
  EXPECT_EQ(e->size() % 2, 1u) << "starts and ends with a bar";
  for (const char* bad : {"", "12a4", "-1"}) EXPECT_FALSE(Barcode::EncodeITF(bad, 3)) << bad;
}

// The reasons the plug-in reader gives are the encoder's own: refused exactly where the
// encoder refuses, and each names the rule that was broken.
TEST(Barcode, RefusalsAreTheEncodersRules) {
  struct Row {
    const char* data;
    const char* why;  // empty: codes
  };
  const Row nw7[] = {
      {"123", ""},        {"A123B", ""},     {"a1d", ""},     {"AB", ""},     {"-$:/.+", ""},
      {"1A2", "スタート／ストップ文字"},       {"A12", "スタート／ストップ文字"},
      {"12D", "スタート／ストップ文字"},       {"A", "スタート／ストップ文字"},
      {"A1B2C", "スタート／ストップ文字"},     {"12E4", "「E」は NW-7 で表せない"},
      {"", "空です"},
  };
  for (const Row& r : nw7) {
    SCOPED_TRACE(r.data);
    const QString why = Barcode::Nw7Refusal(r.data);
    EXPECT_EQ(why.isEmpty(), QString(r.why).isEmpty()) << why.toStdString();
    EXPECT_TRUE(why.contains(QString::fromUtf8(r.why)));
    EXPECT_EQ(Barcode::EncodeNW7(r.data, 3).has_value(), why.isEmpty());
  }
  const Row itf[] = {{"0123", ""}, {"5", ""}, {"12a4", "「a」は ITF で表せない"}, {"-1", "「-」"}, {"", "空です"}};
  for (const Row& r : itf) {
    SCOPED_TRACE(r.data);
    const QString why = Barcode::ItfRefusal(r.data);
    EXPECT_TRUE(why.contains(QString::fromUtf8(r.why)));
    EXPECT_EQ(Barcode::EncodeITF(r.data, 3).has_value(), why.isEmpty());
  }
}
