// Telling a plug-in's author what is wrong: every refusal names its line and reason in
// Japanese, all problems of a file are found at once, the check command prints them and exits
// 1, and a ticket larger than what the console shows is warned about.
#include "PluginFixtures.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "console/frmCtl.h"
#include "plugin/PluginCheck.h"
#include "plugin/SeirikenPlugin.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

using namespace plugintest;

namespace {

// The 1-based line of the first line of `text` holding `marker`.
int LineOf(const QString& text, const QString& marker) {
  const QStringList lines = text.split(u'\n');
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].contains(marker)) return i + 1;
  return -1;
}

void WithBarcode(PluginText& t, const QString& line) {
  t.info["CanBarcode"] = "1";
  t.info["BarcodeNum"] = "1";
  t.draw << line;
}

struct CheckRun {
  int status = -1;
  QString out, err;
};

CheckRun Check(const QStringList& files) {
  CheckRun c;
  c.status = PluginCheck::Run(files, [&](PluginCheck::Stream to, const QString& text) {
    (to == PluginCheck::Stream::Out ? c.out : c.err) += text;
  });
  return c;
}

}  // namespace

TEST(PluginProblems, EachRefusalNamesItsLineAndReason) {
  struct Case {
    const char* what;
    std::function<void(PluginText&)> edit;
    const char* marker;  // the line the problem stands on
    const char* reason;
  };
  const Case cases[] = {
      {"time without its capability",
       [](PluginText& t) { t.info["CanTime"] = "0"; t.draw << "Text x=0 y=300 text=\"{Time}\""; },
       "{Time}", "{Time} を使うには [PlgInfo] の CanTime を 1 にしてください"},
      {"start character in the middle",
       [](PluginText& t) { WithBarcode(t, "Barcode type=NW7 x=0 y=0 w=1500 h=300 data=\"1A2\""); },
       "data=\"1A2\"", "NW-7 のスタート／ストップ文字 (A～D) はデータの最初と最後に対で置く"},
      {"start character without its stop",
       [](PluginText& t) { WithBarcode(t, "Barcode type=NW7 x=0 y=0 w=1500 h=300 data=\"A{SeiriNum:2}\""); },
       "Barcode type=", "NW-7 のスタート／ストップ文字 (A～D) はデータの最初と最後に対で置く"},
      {"stop character without its start",
       [](PluginText& t) { WithBarcode(t, "Barcode type=NW7 x=0 y=0 w=1500 h=300 data=\"{Keitou:3}{SeiriNum:2}D\""); },
       "Barcode type=", "NW-7 のスタート／ストップ文字 (A～D)"},
      {"day name in a bar code",
       [](PluginText& t) { WithBarcode(t, "Barcode type=NW7 x=0 y=0 w=1500 h=300 data=\"{Date:yyMMddd}\""); },
       "Barcode type=", "「木」は NW-7 で表せない文字です"},
      {"letter in ITF data",
       [](PluginText& t) { WithBarcode(t, "Barcode type=ITF x=0 y=0 w=1500 h=300 data=\"12-{SeiriNum:2}\""); },
       "Barcode type=", "「-」は ITF で表せない文字です"},
      {"undefined date pattern",
       [](PluginText& t) { t.draw << "Text x=0 y=300 text=\"{Date:yyy.MM}\""; },
       "{Date:yyy", "日付の書式「yyy.MM」の「yyy」は使えません"},
      {"English time marks",
       [](PluginText& t) { t.draw << "Text x=0 y=300 text=\"{Time:h:mm AP}\""; },
       "{Time:h", "時刻の書式「h:mm AP」の「h」は使えません"},
      {"value out of range", [](PluginText& t) { t.info["PrevWidth"] = "20000"; },
       "PrevWidth=", "PrevWidth は 300 から 15000 までの整数にしてください（「20000」）"},
      {"unknown drawing command", [](PluginText& t) { t.draw << "Picture file=\"/etc/passwd\""; },
       "Picture", "Picture という描画コマンドはありません"},
      {"bar code count differs",
       [](PluginText& t) { t.info["CanBarcode"] = "1"; t.info["BarcodeNum"] = "2"; },
       "BarcodeNum=", "BarcodeNum は 2 ですが、[Draw] のバーコードは 0 本です"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginText t;
    c.edit(t);
    const Seiriken::ParseResult r = Seiriken::Parse(t.utf8());
    EXPECT_FALSE(r.plugin);
    const int line = LineOf(t.text(), QString::fromUtf8(c.marker));
    ASSERT_GT(line, 0);
    EXPECT_EQ(r.line, line) << r.error.toStdString();
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("%1行目: ").arg(line) + QString::fromUtf8(c.reason)))
        << r.error.toStdString();
  }
}

// Reading goes on after a problem, so one check names every one of them.
TEST(PluginProblems, EveryProblemOfAFileIsNamed) {
  PluginText t;
  t.info["CanTime"] = "0";
  t.info["KeitouMax"] = "0";
  t.draw << "Text x=0 y=300 text=\"{Time}\"" << "Paper color=red" << "Picture x=1" << "Box x=0 y=0 w=0 h=10";
  const QString text = t.text();
  const Seiriken::ParseResult r = Seiriken::Parse(t.utf8());
  ASSERT_FALSE(r.plugin);
  const QList<int> lines = {LineOf(text, "KeitouMax="), LineOf(text, "{Time}"), LineOf(text, "Paper color=red"),
                            LineOf(text, "Picture"), LineOf(text, "Box x=0 y=0 w=0")};
  QList<int> found;
  for (const Seiriken::Problem& p : r.problems) {
    EXPECT_FALSE(p.warning);
    found << p.line;
  }
  EXPECT_EQ(found, lines);
  EXPECT_EQ(r.line, lines.first());
}

TEST(PluginProblems, CheckCommandPrintsEveryProblemAndExitsOne) {
  PluginDir dir;
  PluginText bad;
  bad.info["CanTime"] = "0";
  bad.draw << "Text x=0 y=300 text=\"{Time}\"" << "Paper color=red";
  const QString badPath = dir.write("bad.4SP", bad.utf8());
  const CheckRun refused = Check({badPath});
  EXPECT_EQ(refused.status, 1);
  for (const char* marker : {"{Time}", "Paper color=red"})
    EXPECT_TRUE(refused.err.contains(QStringLiteral("%1: %2行目: ").arg(badPath).arg(LineOf(bad.text(), marker))))
        << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains(QStringLiteral("表示器はこのプラグインを読み込みません（エラー 2 件）")));

  const CheckRun samples = Check({SamplePath("Standard.4SP"), SamplePath("Barcode.4SP")});
  EXPECT_EQ(samples.status, 0) << samples.err.toStdString();
  EXPECT_TRUE(samples.err.isEmpty());
  EXPECT_EQ(samples.out.count(QStringLiteral("表示器で読み込めます")), 2);

  // One bad file among good ones is enough to fail.
  EXPECT_EQ(Check({SamplePath("Standard.4SP"), badPath}).status, 1);
  EXPECT_EQ(Check({}).status, 2);
  EXPECT_EQ(Check({"--strict", badPath}).status, 2);
}

// A ticket larger than the console's preview loads, and the check says how much is seen.
TEST(PluginProblems, ATicketLargerThanThePreviewIsWarnedAbout) {
  PluginDir dir;
  for (const auto& [key, value] : {std::pair{"PrevWidth", "5000"}, std::pair{"PrevHeight", "7000"}}) {
    SCOPED_TRACE(key);
    PluginText t;
    t.info[key] = value;
    const Seiriken::ParseResult r = Seiriken::Parse(t.utf8());
    ASSERT_TRUE(r.plugin) << r.error.toStdString();
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].warning);
    EXPECT_EQ(r.problems[0].line, LineOf(t.text(), QString(key) + "="));
    const CheckRun c = Check({dir.write("big.4SP", t.utf8())});
    EXPECT_EQ(c.status, 0);
    EXPECT_TRUE(c.out.contains(QStringLiteral("注意: 整理券の大きさ")));
    EXPECT_TRUE(c.out.contains(QStringLiteral("%1 × %2 twips").arg(Seiriken::kVisiblePrevWidth).arg(Seiriken::kVisiblePrevHeight)));
  }
  PluginText fits;
  fits.info["PrevWidth"] = QString::number(Seiriken::kVisiblePrevWidth);
  fits.info["PrevHeight"] = QString::number(Seiriken::kVisiblePrevHeight);
  EXPECT_TRUE(Seiriken::Parse(fits.utf8()).problems.isEmpty());
}

// The visible maximum the checker and the format's document give is what the console shows
// of its preview area once ">>" has opened it.
TEST(PluginProblems, TheVisibleMaximumIsWhatTheConsoleShows) {
  testsupport::Stubs stubs;
  testsupport::LampTestClock rideClock;
  Program program(&rideClock.clock);
  rideClock.follow(program.ride());
  program.Start();
  frmCtl& console = program.console();
  auto* toggle = console.findChild<QAbstractButton*>(QStringLiteral("Check4"));
  auto* preview = console.findChild<QWidget*>(QStringLiteral("picSeirikenPrev"));
  ASSERT_TRUE(toggle && preview);
  if (!toggle->isChecked()) toggle->click();
  ASSERT_TRUE(toggle->isChecked());
  const QPoint corner = preview->mapTo(&console, QPoint(0, 0));
  EXPECT_EQ((console.width() - corner.x()) * 15, Seiriken::kVisiblePrevWidth);
  EXPECT_EQ((console.height() - corner.y()) * 15, Seiriken::kVisiblePrevHeight);

  QFile doc(QStringLiteral(K31_SOURCE_DIR "/docs/plugin-format.md"));
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(doc.readAll())
                  .contains(QStringLiteral("%1 × %2 twips").arg(Seiriken::kVisiblePrevWidth).arg(Seiriken::kVisiblePrevHeight)));
}

// The real program, as an author runs it.
TEST(PluginProblems, TheCheckProgramItselfExitsWithItsStatus) {
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/plgcheck");
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "plgcheck is not built beside the tests";
  PluginDir dir;
  PluginText bad;
  bad.draw << "Text x=0 y=300 text=\"{Date:dddd\"";
  QProcess p;
  p.start(program, {dir.write("bad.4SP", bad.utf8())});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("{ に対になる } がありません")));
  p.start(program, {SamplePath("Barcode.4SP")});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
}
