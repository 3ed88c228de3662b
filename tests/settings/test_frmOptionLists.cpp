// The options dialog's fixed contents: the lists, the chooser filters and how captions are
// measured and broken.
#include "test_frmOptionFixture.h"

#include "settings/OptionPages.h"
#include "support/KVP4Res.h"

#include <QComboBox>
#include <QFontMetrics>

namespace {

using OptionLists = OptionDialogTest;

QStringList itemsOf(QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

TEST_F(OptionLists, LabelModeListReadsExactlyAsTheBoardShowsIt) {
  const QStringList expected = {
      QStringLiteral("1,2,3... 50 （既定の表示）"), QStringLiteral("0,1,2... 49"),
      QStringLiteral("「なし」、1,2... 49"),        QStringLiteral("「なし」、2,3... 50"),
      QStringLiteral("「無券」、1,2... 49"),        QStringLiteral("「無券」、2,3... 50"),
      QStringLiteral("「券なし」、1,2... 49"),      QStringLiteral("「券なし」、2,3... 50"),
      QStringLiteral("「券無し」、1,2... 49"),      QStringLiteral("「券無し」、2,3... 50"),
      QStringLiteral("(無地)、1,2... 49"),          QStringLiteral("(無地)、2,3... 50"),
  };
  auto* combo2 = find<QComboBox>(QStringLiteral("Combo2"));
  EXPECT_EQ(itemsOf(combo2), expected);
  EXPECT_EQ(combo2->currentIndex(), 0);
  EXPECT_EQ(OptionPages::LabelModeEntries(), expected);
}

TEST_F(OptionLists, NumberListsCountCellsAndColumns) {
  struct Case {
    const char* name;
    int count;
  };
  for (const Case& c : {Case{"Combo4_0", 50}, Case{"Combo4_1", 50}, Case{"Combo4_2", 50},
                        Case{"Combo4_3", 50}, Case{"Combo4_4", 150}, Case{"Combo1", 150}}) {
    SCOPED_TRACE(c.name);
    auto* list = find<QComboBox>(QLatin1String(c.name));
    EXPECT_FALSE(list->isEditable());
    ASSERT_EQ(list->count(), c.count);
    EXPECT_EQ(list->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(list->itemText(c.count - 1), QString::number(c.count));
    EXPECT_EQ(list->currentIndex(), 0);
  }
}

TEST_F(OptionLists, FontModeListStartsWithNothingSelected) {
  auto* combo3 = find<QComboBox>(QStringLiteral("Combo3"));
  EXPECT_EQ(itemsOf(combo3), QStringList({QStringLiteral("ゴシック体"), QStringLiteral("明朝体"),
                                          QStringLiteral("漢字はゴシック、それ以外は明朝"),
                                          QStringLiteral("漢字は明朝、それ以外はゴシック"),
                                          QStringLiteral("英数字はゴシック、それ以外は明朝")}));
  EXPECT_EQ(combo3->currentIndex(), -1);
}

TEST(OptionFilters, ChooserFiltersAreNulSeparatedPairs) {
  const QChar nul(u'\0');
  const QString sound = QStringLiteral("Waveサウンド(*.wav)") + nul + QStringLiteral("*.wav") + nul +
                        QStringLiteral("MP3サウンド(*.mp3)") + nul + QStringLiteral("*.mp3") + nul +
                        QStringLiteral("MIDIシーケンス(*.mid)") + nul + QStringLiteral("*.mid") + nul + nul;
  EXPECT_EQ(OptionPages::SoundFilter(), sound);
  const auto panelPairs = KVP4Res::ParseFilter(OptionPages::PanelImageFilter());
  ASSERT_EQ(panelPairs.size(), 3);
  EXPECT_EQ(panelPairs[0], qMakePair(QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("*.bmp")));
  EXPECT_EQ(panelPairs[1], qMakePair(QStringLiteral("GIF画像(*.gif)"), QStringLiteral("*.gif")));
  EXPECT_EQ(panelPairs[2], qMakePair(QStringLiteral("JPEG画像(*.jpg)"), QStringLiteral("*.jpg")));
}

TEST(OptionCaptions, PageButtonsBreakWhereTheirCaptionsLeaveBlanks) {
  struct Case {
    const char16_t* caption;
    const char16_t* lines;
  };
  for (const Case& c : {Case{u"運賃データと　放送用データ", u"運賃データと\n放送用データ"},
                        Case{u"　　整理券　　　プレビュー", u"整理券\nプレビュー"},
                        Case{u"サウンド", u"サウンド"},
                        Case{u"パネルと整理券番号表示", u"パネルと整理券番号表示"}})
    EXPECT_EQ(OptionPages::PageButtonLines(QString::fromUtf16(c.caption)), QString::fromUtf16(c.lines));
}

TEST(OptionCaptions, BlankRunsAreMeasuredFromTheStartOfTheCaption) {
  const QFontMetrics fm(QFont(QStringLiteral("IPAPGothic"), 9));
  const QString text = QStringLiteral("データの　　　  　　　　　列目の値を、  　　　　　　コマ目");
  const auto first = OptionPages::BlankRunSpan(text, 0, fm);
  const auto second = OptionPages::BlankRunSpan(text, 1, fm);
  EXPECT_EQ(first.first, fm.horizontalAdvance(QStringLiteral("データの")));
  // Half- and full-width blanks together make one run.
  EXPECT_EQ(first.second, fm.horizontalAdvance(QStringLiteral("データの　　　  　　　　　")));
  EXPECT_EQ(second.first, fm.horizontalAdvance(QStringLiteral("データの　　　  　　　　　列目の値を、")));
  EXPECT_GT(second.second, second.first);
  EXPECT_EQ(OptionPages::BlankRunSpan(text, 2, fm), std::make_pair(-1, -1));
  EXPECT_EQ(OptionPages::BlankRunSpan(QStringLiteral("0から数える"), 0, fm), std::make_pair(-1, -1));
}

}  // namespace
