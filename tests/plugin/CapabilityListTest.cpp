// What the plug-in page lists for a plug-in, and what a load asks the page and console to show.
#include "PluginFixtures.h"
#include "plugin/mdlSeiriken.h"

#include <gtest/gtest.h>

using namespace plugintest;

TEST(CapabilityLines, WithoutBarcodeSixLines) {
  PlgInfo in{};
  in.CanDate = 1;
  in.CanTime = 0;
  in.CanKeitou = 1;
  in.CanTeimei = 1;
  in.CanBarcode = 0;
  in.BarcodeNum = 3;  // not shown without bar codes
  in.CorpChange = 0;
  EXPECT_EQ(mdlSeiriken::CapabilityLines(in),
            QStringList({"日付の印字 ---> 可能", "時刻の印字 ---> 不可", "系統番号の印字 ---> 可能",
                         "停名の印字 ---> 可能", "バーコード印字 ---> 不可", "社名切り替え:---> 不可"}));
}

TEST(CapabilityLines, WithBarcodeTenLines) {
  PlgInfo in{};
  in.CanBarcode = 1;
  in.BarcodeNum = 2;
  in.BarcodeMode = 1;
  in.KeitouMax = 999;
  in.TeiFrom = -5;
  in.TeiTo = 120;
  in.CorpChange = 1;
  const QStringList lines = mdlSeiriken::CapabilityLines(in);
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[4], "バーコード印字 ---> 可能");
  EXPECT_EQ(lines[5], "バーコード本数 ---> 2");
  EXPECT_EQ(lines[6], "バーコード系統方式 ---> 連番式");
  EXPECT_EQ(lines[7], "設定可能な系統範囲 ---> 1 ～ 999");
  EXPECT_EQ(lines[8], "停留所認識範囲 ---> -5 ～ 120");
  EXPECT_EQ(lines[9], "社名切り替え:---> 可能");
  in.BarcodeMode = 2;
  EXPECT_EQ(mdlSeiriken::CapabilityLines(in)[6], "バーコード系統方式 ---> 系統番号＋往復フラグ");
}

// Only exactly 1 makes a printing capability; the company switch takes any positive count.
TEST(CapabilityLines, TwoIsNotAbleExceptForTheCompanySwitch) {
  PlgInfo in{};
  in.CanDate = 2;
  in.CanTime = -1;
  in.CanBarcode = 2;
  in.CorpChange = 2;
  const QStringList lines = mdlSeiriken::CapabilityLines(in);
  ASSERT_EQ(lines.size(), 6) << "bar code lines only for CanBarcode = 1";
  EXPECT_EQ(lines[0], "日付の印字 ---> 不可");
  EXPECT_EQ(lines[1], "時刻の印字 ---> 不可");
  EXPECT_EQ(lines[5], "社名切り替え:---> 可能");
  in.CorpChange = -1;
  EXPECT_EQ(mdlSeiriken::CapabilityLines(in)[5], "社名切り替え:---> 不可");
}

TEST(SetPlgin, LoadGivesLinesCommentSizeAndCompanies) {
  PluginDir dir;
  PluginText t;
  t.info["CanDate"] = "2";
  t.info["CorpChange"] = "2";
  t.info["PrevWidth"] = "4200";
  t.info["PrevHeight"] = "1800";
  t.corps = {"北浜交通", "南浜バス"};
  const QString path = dir.write("p.4SP", t.utf8());
  const auto r = mdlSeiriken::SetPlgin(path);
  ASSERT_EQ(r.code, 2) << qPrintable(Seiriken::Load(path).error);
  EXPECT_EQ(r.lines.first(), "日付の印字 ---> 不可");
  EXPECT_EQ(r.lines.last(), "社名切り替え:---> 可能");
  EXPECT_EQ(r.comment, "試験用の整理券です。");
  EXPECT_EQ(r.previewTwips, QSize(4200, 1800));
  EXPECT_TRUE(r.addCorps);
  EXPECT_EQ(r.corps, QStringList({"北浜交通", "南浜バス"}));

  const auto plain = mdlSeiriken::SetPlgin(SamplePath("Standard.4SP"));
  EXPECT_EQ(plain.code, 2);
  EXPECT_FALSE(plain.addCorps);
  EXPECT_EQ(plain.lines.size(), 6);
  EXPECT_EQ(mdlSeiriken::SetPlgin(SamplePath("Barcode.4SP")).lines.size(), 10);
}

TEST(SetPlgin, EmptyOrBadPathLoadsNothing) {
  PluginDir dir;
  for (const QString& path : {QString(), dir.path("none.4SP"), dir.write("bad.4SP", "garbage")}) {
    const auto r = mdlSeiriken::SetPlgin(path);
    EXPECT_EQ(r.code, 0) << qPrintable(path);
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_FALSE(r.addCorps);
  }
}

TEST(ChoosePlugin, CancelGoodAndBadChoices) {
  const auto cancelled = mdlSeiriken::ChoosePlugin(QString());
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(cancelled.clearCorpList);
  EXPECT_FALSE(cancelled.message);

  const auto good = mdlSeiriken::ChoosePlugin(SamplePath("Barcode.4SP"));
  EXPECT_TRUE(good.clearCorpList);
  EXPECT_EQ(good.newPath, SamplePath("Barcode.4SP"));
  EXPECT_FALSE(good.message);

  PluginDir dir;
  const auto bad = mdlSeiriken::ChoosePlugin(dir.write("bad.4SP", "[Plugin]\n"));
  EXPECT_TRUE(bad.clearCorpList) << "the company list empties before the load is tried";
  EXPECT_FALSE(bad.newPath);
  ASSERT_TRUE(bad.message);
  // The board's sentence first, then the first reason with its line, and how many more.
  EXPECT_EQ(bad.message->text,
            "指定したファイルはプラグインでないか、内容が不正です\n\n"
            "1行目: [Plugin] に Format=4SP がありません\n"
            "（ほかに 3 件あります。plgcheck ですべてを確かめられます）");
  EXPECT_EQ(bad.message->title, "プラグインロードエラー");
  EXPECT_EQ(bad.message->icon, ApiLib::MsgIcon::Critical);
}
