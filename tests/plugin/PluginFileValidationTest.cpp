// Telling plug-in files apart: the samples and a hand-written file read, every kind of broken
// or foreign file is refused by the bridge without harm, and edits are seen through the cache.
#include "PluginFixtures.h"
#include "plugin/SeirikenRender.h"
#include "support/ApiLib.h"
#include "plugin/KVP4Plugin.h"

#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <functional>
#include <sys/stat.h>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace plugintest;

TEST(PluginFile, SamplesFillTheWholeRecord) {
  Seiriken::ClearCache();
  PlgInfo std{};
  ASSERT_NE(KV4_GetPlgInfo(SamplePath("Standard.4SP"), std), 0);
  EXPECT_EQ(std.PrevWidth, 3300);
  EXPECT_EQ(std.PrevHeight, 1395);
  EXPECT_EQ(std.CanDate, 1);
  EXPECT_EQ(std.CanBarcode, 0);
  EXPECT_EQ(std.CorpChange, 0);
  EXPECT_TRUE(KV4_CorpNames(SamplePath("Standard.4SP")).isEmpty());

  PlgInfo bar{};
  ASSERT_NE(KV4_GetPlgInfo(SamplePath("Barcode.4SP"), bar), 0);
  const int32_t expected[14] = {0, 3300, 2400, 1, 1, 1, 1, 1, 2, 999, 1, 1, 99, 1};
  const auto* fields = reinterpret_cast<const int32_t*>(&bar);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(fields[i], expected[i]) << "field " << i + 1;
  EXPECT_EQ(KV4_CorpNames(SamplePath("Barcode.4SP")),
            QStringList({"みどり台交通", "東山観光バス", "さくら市営バス", "湖北ライン"}));
  EXPECT_TRUE(KV4_PlgCommentText(SamplePath("Barcode.4SP")).startsWith("運賃箱の読取機"));
}

TEST(PluginFile, CommentAndCompaniesReachTheirControls) {
  PluginDir dir;
  PluginText t;
  t.info["CorpChange"] = "2";
  t.corps = {"北浜交通", "南浜バス"};
  t.comment = "一行目\n\n; 注釈ではなく本文\n[注意] これも本文";
  const QString path = dir.write("c.4SP", t.utf8());
  PlgInfo info{};
  ASSERT_NE(KV4_GetPlgInfo(path, info), 0) << qPrintable(Seiriken::Load(path).error);
  QPlainTextEdit box;
  ASSERT_NE(KV4_SetPlgComment(path, &box), 0);
  EXPECT_EQ(box.toPlainText(), "一行目\n\n; 注釈ではなく本文\n[注意] これも本文");
  QComboBox combo;
  combo.addItem("前からある会社");
  combo.setCurrentIndex(-1);
  ASSERT_NE(KV4_SetCorpAddList(path, &combo), 0);
  ASSERT_EQ(combo.count(), 3) << "names are added, not replaced";
  EXPECT_EQ(combo.itemText(1), "北浜交通");
  EXPECT_EQ(combo.itemText(2), "南浜バス");
  EXPECT_EQ(combo.currentIndex(), -1) << "adding names chooses no company";
  // A plug-in that does not load leaves both controls alone.
  const QString bad = dir.write("bad.4SP", "junk");
  EXPECT_EQ(KV4_SetPlgComment(bad, &box), 0);
  EXPECT_EQ(KV4_SetCorpAddList(bad, &combo), 0);
  EXPECT_FALSE(box.toPlainText().isEmpty());
  EXPECT_EQ(combo.count(), 3);
}

TEST(PluginFile, ShiftJisFileReadsLikeUtf8) {
  PluginDir dir;
  PluginText t;
  t.info["CorpChange"] = "1";
  t.corps = {"～高原バス－", "みどり台交通"};  // characters CP932 and Shift_JIS disagree on
  const QString path = dir.write("sjis.4SP", ApiLib::ToSjis(t.text()));
  PlgInfo info{};
  ASSERT_NE(KV4_GetPlgInfo(path, info), 0) << qPrintable(Seiriken::Load(path).error);
  EXPECT_EQ(KV4_CorpNames(path).first(), "～高原バス－");
  const QString bom = dir.write("bom.4SP", "\xEF\xBB\xBF" + t.utf8());
  EXPECT_NE(KV4_GetPlgInfo(bom, info), 0);
}

TEST(PluginFile, BrokenAndForeignFilesAreNotPlugins) {
  PluginDir dir;
  struct Case {
    const char* name;
    std::function<void(PluginText&)> edit;
  };
  const Case cases[] = {
      {"value out of range", [](PluginText& t) { t.info["PrevWidth"] = "20000"; }},
      {"negative flag", [](PluginText& t) { t.info["CanDate"] = "-1"; }},
      {"reserved not zero", [](PluginText& t) { t.info["Reserved"] = "7"; }},
      {"not a number", [](PluginText& t) { t.info["KeitouMax"] = "12a"; }},
      {"missing field", [](PluginText& t) { t.info.remove("TeiTo"); }},
      {"unknown field", [](PluginText& t) { t.info["CanColour"] = "1"; }},
      {"TeiFrom above TeiTo", [](PluginText& t) { t.info["TeiFrom"] = "60"; }},
      {"wrong format name", [](PluginText& t) { t.header.replace("Format=4SP", "Format=5SP"); }},
      {"unknown version", [](PluginText& t) { t.header.replace("Version=1", "Version=2"); }},
      {"no header first", [](PluginText& t) { t.header = "[Other]\nx=1\n" + t.header; }},
      {"company list without switch", [](PluginText& t) { t.corps = {"北浜交通"}; }},
      {"switch without company list", [](PluginText& t) { t.info["CorpChange"] = "1"; }},
      {"bar code without capability",
       [](PluginText& t) { t.draw << "Barcode type=NW7 x=0 y=0 w=1500 h=300 data=\"A1A\""; }},
      {"bar code count differs",
       [](PluginText& t) {
         t.info["CanBarcode"] = "1";
         t.info["BarcodeNum"] = "2";
         t.draw << "Barcode type=ITF x=0 y=0 w=1500 h=300 data=\"{SeiriNum:2}\"";
       }},
      {"letters in ITF data",
       [](PluginText& t) {
         t.info["CanBarcode"] = "1";
         t.info["BarcodeNum"] = "1";
         t.draw << "Barcode type=ITF x=0 y=0 w=1500 h=300 data=\"A12\"";
       }},
      {"stop name in a bar code",
       [](PluginText& t) {
         t.info["CanBarcode"] = "1";
         t.info["BarcodeNum"] = "1";
         t.draw << "Barcode type=NW7 x=0 y=0 w=1500 h=300 data=\"{Teimei}\"";
       }},
      {"date printed without capability", [](PluginText& t) {
         t.info["CanDate"] = "2";
         t.draw << "Text x=0 y=0 text=\"{Date}\"";
       }},
      {"company printed without switch", [](PluginText& t) { t.draw << "Text x=0 y=0 text=\"{Corp}\""; }},
      {"unknown drawing command", [](PluginText& t) { t.draw << "Picture file=\"/etc/passwd\""; }},
      {"unknown key on a command", [](PluginText& t) { t.draw << "Text x=0 y=0 text=\"a\" file=\"x.bmp\""; }},
      {"unknown field in text", [](PluginText& t) { t.draw << "Text x=0 y=0 text=\"{Fare}\""; }},
      {"unclosed brace", [](PluginText& t) { t.draw << "Text x=0 y=0 text=\"{SeiriNum\""; }},
      {"unclosed quote", [](PluginText& t) { t.draw << "Text x=0 y=0 text=\"abc"; }},
      {"coordinate out of range", [](PluginText& t) { t.draw << "Line x1=0 y1=0 x2=99999 y2=0"; }},
      {"bad colour", [](PluginText& t) { t.draw << "Paper color=red"; }},
      {"font too large", [](PluginText& t) { t.draw << "Font size=200"; }},
      {"date pattern with quote", [](PluginText& t) { t.draw << "Text x=0 y=0 text=\"{Date:yyyy'x}\""; }},
      {"duplicate section", [](PluginText& t) { t.draw << "[PlgInfo]"; }},
      {"duplicate key", [](PluginText& t) { t.header += "Name=二つ目\n"; }},
      {"too many companies",
       [](PluginText& t) {
         t.info["CorpChange"] = "1";
         for (int i = 0; i < 40; ++i) t.corps << QString("会社%1").arg(i);
       }},
  };
  for (const Case& c : cases) {
    PluginText t;
    c.edit(t);
    const QString path = dir.write(QString(c.name) + ".4SP", t.utf8());
    PlgInfo info{};
    info.PrevWidth = 1234;
    EXPECT_EQ(KV4_GetPlgInfo(path, info), 0) << c.name;
    EXPECT_EQ(info.PrevWidth, 1234) << c.name << ": a refused file leaves the record alone";
    EXPECT_FALSE(Seiriken::Load(path).error.isEmpty()) << c.name;
  }
  // The unedited text reads, so each refusal above is the edit's doing.
  PlgInfo info{};
  EXPECT_NE(KV4_GetPlgInfo(dir.write("good.4SP", PluginText().utf8()), info), 0)
      << qPrintable(Seiriken::Load(dir.path("good.4SP")).error);
}

TEST(PluginFile, FilesThatAreNoTextAtAllAreRefused) {
  PluginDir dir;
  const QByteArray good = PluginText().utf8();
  const std::pair<const char*, QByteArray> cases[] = {
      {"empty", QByteArray()},
      {"binary junk", QByteArray::fromHex("4d5a90000300000004000000ffff0000b8")},
      {"NUL inside", QByteArray(good).insert(20, '\0')},
      {"bad Shift-JIS", QByteArray(good).replace("試験用", "\x81\x20\xFF")},
      {"too large", good + QByteArray(Seiriken::kMaxFileBytes, ';')},
      {"long line", good + "; " + QByteArray(2000, 'x') + "\n"},
      {"settings-like ini", "[DataDirInfo]\nFareDataDir=C:\\data\n"},
  };
  for (const auto& [name, bytes] : cases) {
    PlgInfo info{};
    EXPECT_EQ(KV4_GetPlgInfo(dir.write(QString(name) + ".4SP", bytes), info), 0) << name;
  }
  PlgInfo info{};
  EXPECT_EQ(KV4_GetPlgInfo(QString(), info), 0);
  EXPECT_EQ(KV4_GetPlgInfo(dir.path("missing.4SP"), info), 0);
  EXPECT_EQ(KV4_GetPlgInfo(QFileInfo(dir.path("x")).absolutePath(), info), 0) << "a folder";
  // Special files are refused before they are opened: reading them would never end.
  ASSERT_EQ(::mkfifo(qPrintable(dir.path("pipe.4SP")), 0600), 0);
  EXPECT_EQ(KV4_GetPlgInfo(dir.path("pipe.4SP"), info), 0);
  EXPECT_EQ(KV4_GetPlgInfo("/dev/zero", info), 0);
}

// Random damage to a valid plug-in never crashes the reader or the renderer.
TEST(PluginFile, DamagedFilesNeverCrash) {
  const QByteArray good = ApiLib::ToSjis(PluginText().text()) +
                          "Box x=10 y=10 w=100 h=100 fill=#102030\nBarcode type=NW7\n";
  QRandomGenerator rng(4);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    QByteArray b = good;
    const int edits = 1 + int(rng.bounded(4));
    for (int e = 0; e < edits; ++e) {
      const int at = int(rng.bounded(b.size()));
      switch (rng.bounded(3)) {
        case 0: b[at] = char(rng.bounded(256)); break;
        case 1: b.remove(at, int(rng.bounded(8))); break;
        default: b.insert(at, char(rng.bounded(256))); break;
      }
    }
    const auto r = Seiriken::Parse(b);
    if (!r.plugin) continue;
    ++accepted;
    QImage img(200, 100, QImage::Format_RGB32);
    QPainter g(&img);
    Seiriken::RenderTicket(*r.plugin, g, {});
  }
  SUCCEED() << accepted << " damaged files still read";
}

TEST(PluginFile, AnEditedFileIsReadAgain) {
  PluginDir dir;
  PluginText t;
  const QString path = dir.write("edit.4SP", t.utf8());
  PlgInfo info{};
  ASSERT_NE(KV4_GetPlgInfo(path, info), 0);
  EXPECT_EQ(info.PrevWidth, 3000);
  t.info["PrevWidth"] = "4500";
  dir.write("edit.4SP", t.utf8());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
  f.close();
  ASSERT_NE(KV4_GetPlgInfo(path, info), 0);
  EXPECT_EQ(info.PrevWidth, 4500);
  // Broken in place: the old reading is not served from the cache.
  dir.write("edit.4SP", "junk");
  EXPECT_EQ(KV4_GetPlgInfo(path, info), 0);
}

// The example a user copies from the format's documentation must be a plug-in.
TEST(PluginFile, DocumentedExampleReads) {
  QFile doc(QStringLiteral(K31_SOURCE_DIR "/docs/plugin-format.md"));
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(doc.readAll());
  const qsizetype at = text.indexOf("## A complete example");
  ASSERT_GE(at, 0);
  const qsizetype open = text.indexOf("```\n", at) + 4;
  const qsizetype close = text.indexOf("```", open);
  const auto r = Seiriken::Parse(text.mid(open, close - open).toUtf8());
  ASSERT_TRUE(r.plugin) << qPrintable(r.error);
  EXPECT_EQ(r.plugin->info.PrevWidth, 2400);
  EXPECT_EQ(r.plugin->items.size(), 5);
}
