// The import dialog on the offscreen platform: it opens a feed, lists what it holds, shows
// the table it would write, writes it where the live settings say, asks before it replaces,
// and shows a slow read's progress with a way to stop it.
#include "GtfsFixtures.h"
#include "TestSupport.h"

#include "route/DataIo.h"
#include "console/GtfsImportDialog.h"
#include "route/GtfsRoute.h"
#include "settings/SettingsRecord.h"
#include "sound/TapeFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace gtfstest;

namespace {

// Lets the dialog's thread and timers run until cond holds (a bound, not a measurement).
bool WaitFor(const std::function<bool()>& cond, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

struct ImportDialog : ::testing::Test {
  testsupport::Stubs stubs;
  DataDirInfo dirs;
  QTemporaryDir tmp;
  QString fares, tapes;
  std::unique_ptr<GtfsImportDialog> dialog;

  void SetUp() override {
    fares = tmp.filePath(QStringLiteral("fares"));
    tapes = tmp.filePath(QStringLiteral("tapes"));
    dirs.FareDataDir = fares;
    dirs.TapeDataDir = tapes;
    dialog = std::make_unique<GtfsImportDialog>(dirs);
    dialog->show();
  }
  void TearDown() override {
    dialog.reset();
  }
  template <typename T>
  T* find(const char* name) {
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString summary() { return find<QPlainTextEdit>("summary")->toPlainText(); }
  void open(const QString& path) {
    dialog->OpenFeed(path);
    ASSERT_TRUE(WaitFor([&] { return !dialog->reading(); }));
  }
  // The n-th pattern of the route at the top level's place `route`.
  void choose(int route, int pattern = 0) {
    QTreeWidget* tree = find<QTreeWidget>("routes");
    ASSERT_LT(route, tree->topLevelItemCount());
    tree->setCurrentItem(tree->topLevelItem(route)->child(pattern));
  }
};

}  // namespace

TEST_F(ImportDialog, ListsTheFeedShowsTheTableAndWritesBothFiles) {
  stubs.dialogs.nextFile = SampleZip(tmp);
  find<QPushButton>("openZip")->click();
  ASSERT_TRUE(WaitFor([&] { return !dialog->reading(); }));
  EXPECT_EQ(stubs.dialogs.lastTitle, QStringLiteral("GTFS-JP のフィードを開く"));

  QTreeWidget* tree = find<QTreeWidget>("routes");
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("川56 矢向末吉橋循環 [均一運賃 210 円]"));
  EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("川57 末吉橋矢向循環"));
  EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0),
            QStringLiteral("パターン 1: 末吉橋矢向循環行き  川崎駅西口 → 川崎駅西口、21 停留所、3 便"));

  // The first pattern is chosen at once: the flat-fare route, the fare in cell 1.
  QTableWidget* table = find<QTableWidget>("fareTable");
  ASSERT_EQ(table->rowCount(), 22);
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("210"));
  EXPECT_EQ(find<QLineEdit>("routeNo")->text(), QStringLiteral("56"));

  choose(1);
  ASSERT_EQ(table->rowCount(), 21);
  ASSERT_EQ(table->columnCount(), 3 + 10);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("停留所名"));
  EXPECT_EQ(table->horizontalHeaderItem(12)->text(), QStringLiteral("10"));
  EXPECT_EQ(find<QLineEdit>("routeNo")->text(), QStringLiteral("57"));
  // What it shows is what the importer gives for that trip, cell by cell.
  const gtfs::ReadResult read = gtfs::ReadFeedAt(stubs.dialogs.nextFile);
  ASSERT_TRUE(read.feed);
  const gtfs::ImportResult truth = gtfs::ImportTrip(*read.feed, {QStringLiteral("21000-0-平日（月～金）-001"), 0, 0, false});
  ASSERT_TRUE(truth.ok());
  for (int r = 0; r < 21; ++r) {
    EXPECT_EQ(table->item(r, 0)->text(), truth.records[size_t(r)].Chimei);
    EXPECT_EQ(table->item(r, 1)->text(), truth.readings[r]);
    EXPECT_EQ(table->item(r, 2)->text().toInt(), truth.records[size_t(r)].SeiriNum);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(table->item(r, 2 + k)->text().toInt(), truth.records[size_t(r)].Fare[size_t(k)]);
  }
  EXPECT_TRUE(summary().contains(QStringLiteral("整理券番号 1～10"))) << summary().toStdString();

  // The table is painted: dark text in the first fare cell, nothing right of the last column.
  table->scrollToTop();
  const QImage shot = table->viewport()->grab().toImage();
  auto darkIn = [&](const QRect& rect) {
    int n = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(shot.height() - 1, rect.bottom()); ++y)
      for (int x = std::max(0, rect.left()); x <= std::min(shot.width() - 1, rect.right()); ++x)
        if (qGray(shot.pixel(x, y)) < 100) ++n;
    return n;
  };
  const QRect fareCell = table->visualItemRect(table->item(1, 3));
  EXPECT_GT(darkIn(fareCell.adjusted(2, 2, -2, -2)), 10);  // "190"

  // A shorter range is a shorter table.
  find<QSpinBox>("fromStop")->setValue(2);
  EXPECT_EQ(table->rowCount(), 20);
  find<QSpinBox>("fromStop")->setValue(1);

  stubs.boxes.answers = {ApiLib::MsgResult::Yes};
  find<QPushButton>("write")->click();
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.endsWith(QStringLiteral("系統 57 を今すぐ設定しますか？")))
      << stubs.boxes.shown[0].text.toStdString();
  EXPECT_EQ(dialog->routeToSet(), QStringLiteral("57"));
  EXPECT_EQ(dialog->result(), QDialog::Accepted);

  DataIo::RouteData route;
  ASSERT_TRUE(DataIo::LoadRoute(route, {"57", 1, fares, {}}).ok());
  const std::vector<DataIo::StopRecord> records = GtfsRoute::FareRecords(truth);
  ASSERT_EQ(route.RecordCount, 21);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(route.table(i + 1), records[size_t(i)]);
  const sound::TapeFileResult tape = sound::ReadTapeFile(sound::FindTapeFile(tapes, "57"));
  ASSERT_TRUE(tape.ok);
  EXPECT_EQ(tape.entries.size(), 21);
  // The timetable and where the route came from go beside the fare data.
  QFile times(fares + "/57.times.csv");
  ASSERT_TRUE(times.open(QIODevice::ReadOnly));
  EXPECT_EQ(times.readAll().count('\n'), 1 + 3);
  QFile source(fares + "/57.source.txt");
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(source.readAll()).startsWith("フィード " + stubs.dialogs.nextFile));
}

TEST_F(ImportDialog, AsksBeforeReplacingAndNoLeavesTheFilesAlone) {
  ASSERT_TRUE(QDir().mkpath(fares));
  ASSERT_TRUE(WriteFile(fares + "/57.hy3", "old"));
  stubs.dialogs.nextFolder = QStringLiteral(K31_SOURCE_DIR "/data/gtfs/mlit-sample");
  find<QPushButton>("openFolder")->click();
  ASSERT_TRUE(WaitFor([&] { return !dialog->reading(); }));
  choose(1);

  stubs.boxes.answers = {ApiLib::MsgResult::No};
  find<QPushButton>("write")->click();
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith(QStringLiteral("系統 57 のファイルがすでにあります。上書きしますか？")));
  QFile old(fares + "/57.hy3");
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old"));
  EXPECT_FALSE(QFileInfo::exists(tapes + "/57Tp.csv"));

  // Yes to replacing, No to setting the route: written, and the dialog stays for another.
  stubs.boxes.answers = {ApiLib::MsgResult::Yes, ApiLib::MsgResult::No};
  find<QPushButton>("write")->click();
  EXPECT_EQ(stubs.boxes.shown.size(), 3);
  QFile fresh(fares + "/57.hy3");
  ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
  const DataIo::DecodedFareData now = DataIo::DecodeFareData(fresh.readAll());
  EXPECT_TRUE(now.problem.ok());
  EXPECT_EQ(now.count, 21);
  EXPECT_TRUE(QFileInfo::exists(tapes + "/57Tp.csv"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->routeToSet().isEmpty());
}

TEST_F(ImportDialog, ProblemsAndLimitsShowInTheSummary) {
  // A zip cut short.
  const QByteArray zip = MakeZip(ZipEntries(Banded(5, 1).feed().bytes()));
  ASSERT_TRUE(WriteFile(tmp.filePath("cut.zip"), zip.left(zip.size() / 2)));
  open(tmp.filePath("cut.zip"));
  EXPECT_TRUE(summary().startsWith(tmp.filePath("cut.zip") + ": ZIP")) << summary().toStdString();
  EXPECT_EQ(find<QTreeWidget>("routes")->topLevelItemCount(), 0);
  EXPECT_FALSE(find<QPushButton>("write")->isEnabled());

  // 77 stops of a ticket each: refused, with a range that fits; that range then imports.
  ASSERT_TRUE(WriteFolder(tmp.filePath("long"), Banded(77, 1).feed().bytes()));
  open(tmp.filePath("long"));
  EXPECT_TRUE(summary().contains(QStringLiteral("整理券番号が 50 を超えます"))) << summary().toStdString();
  EXPECT_TRUE(summary().contains(QStringLiteral("停留所を 1 番目から 51 番目までにすると取り込めます")));
  EXPECT_FALSE(summary().contains(QStringLiteral("--stops"))) << "the command line's advice has no place here";
  EXPECT_EQ(find<QLabel>("writeHint")->text(), QStringLiteral("この範囲は取り込めません (下の説明)"));
  EXPECT_FALSE(find<QPushButton>("write")->isEnabled());
  find<QSpinBox>("toStop")->setValue(51);
  EXPECT_EQ(find<QTableWidget>("fareTable")->rowCount(), 51);
  EXPECT_TRUE(summary().contains(QStringLiteral("整理券番号 1～50"))) << summary().toStdString();
  // The route's short name "1" is the number it suggests; without a number nothing is written.
  EXPECT_EQ(find<QLineEdit>("routeNo")->text(), QStringLiteral("1"));
  EXPECT_TRUE(find<QPushButton>("write")->isEnabled());
  find<QLineEdit>("routeNo")->clear();
  EXPECT_FALSE(find<QPushButton>("write")->isEnabled());
  EXPECT_EQ(find<QLabel>("writeHint")->text(), QStringLiteral("系統番号 (1～5 桁の数字) を入れてください"));

  // A feed that fails after one that read: nothing of the last one's range or number stays.
  find<QSpinBox>("fromStop")->setValue(3);
  open(tmp.filePath("cut.zip"));
  for (const char* box : {"fromStop", "toStop"}) {
    SCOPED_TRACE(box);
    EXPECT_EQ(find<QSpinBox>(box)->value(), 0);
    EXPECT_EQ(find<QSpinBox>(box)->maximum(), 0);
  }
  EXPECT_TRUE(find<QLineEdit>("routeNo")->text().isEmpty());
  EXPECT_EQ(find<QTableWidget>("fareTable")->rowCount(), 0);
  EXPECT_EQ(find<QLabel>("writeHint")->text(), QStringLiteral("フィードを開いてください"));
  EXPECT_FALSE(find<QPushButton>("writeAll")->isEnabled());
}

TEST_F(ImportDialog, PatternsShowWhereTheyAreBoundAndWhenTheyRun) {
  open(QStringLiteral(K31_SOURCE_DIR "/data/gtfs/mlit-sample"));
  EXPECT_TRUE(find<QLabel>("feedLabel")->text().endsWith(QStringLiteral("(注意: 有効期限 2017-04-30 を過ぎています)")))
      << find<QLabel>("feedLabel")->text().toStdString();
  QTreeWidget* tree = find<QTreeWidget>("routes");
  QTreeWidgetItem* item = tree->topLevelItem(1)->child(0);
  const QString tip = item->toolTip(0);
  for (const QString& part : {QStringLiteral("代表便 21000-0-平日（月～金）-001"),
                              QStringLiteral("平日（月～金） (月～金、2017-04-01～2017-04-30"), QStringLiteral("6時 27 38 49")})
    EXPECT_TRUE(tip.contains(part)) << part.toStdString() << "\n" << tip.toStdString();
  // The whole line is there to be read: its column is as wide as its text, and its end is
  // painted, not cut off.
  tree->scrollToItem(item);
  const QRect rect = tree->visualItemRect(item);
  const int textWidth = tree->fontMetrics().horizontalAdvance(item->text(0));
  EXPECT_GE(tree->columnWidth(0), textWidth);
  tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
  QCoreApplication::processEvents();
  const QImage shot = tree->viewport()->grab().toImage();
  const QRect end = tree->visualItemRect(item);
  int dark = 0;
  for (int y = std::max(0, end.top()); y <= std::min(shot.height() - 1, end.bottom()); ++y)
    for (int x = std::max(0, end.right() - 60); x <= std::min(shot.width() - 1, end.right()); ++x)
      if (qGray(shot.pixel(x, y)) < 110) ++dark;
  EXPECT_GT(dark, 20) << "the line's end is painted";
  // Where it is bound shows without scrolling at the dialog's own size.
  tree->horizontalScrollBar()->setValue(0);
  const int bound = tree->fontMetrics().horizontalAdvance(QStringLiteral("パターン 1: 末吉橋矢向循環行き"));
  EXPECT_LT(tree->visualItemRect(item).left() + bound, tree->viewport()->width());
  EXPECT_GT(rect.height(), 0);
}

TEST_F(ImportDialog, RouteNumberIsOfferedAndMessagesNameTheFolder) {
  // A route whose short name has no digits: the first number no route file has is offered.
  MiniFeed f;
  f.route("R1", "本線", "テスト線").stop("S1", "一", "Z").stop("S2", "二", "Z").fare("F1", 200).rule("F1", "R1", "Z", "Z");
  f.trip("R1", "T1", {"S1", "S2"});
  ASSERT_TRUE(WriteFolder(tmp.filePath("feed"), f.bytes()));
  ASSERT_TRUE(QDir().mkpath(fares));
  ASSERT_TRUE(WriteFile(fares + "/1.hy3", "taken"));
  open(tmp.filePath("feed"));
  EXPECT_EQ(find<QLineEdit>("routeNo")->text(), QStringLiteral("2"));
  EXPECT_TRUE(find<QPushButton>("write")->isEnabled());
  EXPECT_TRUE(find<QLabel>("writeHint")->text().isEmpty());

  // The numbers file's number for the pattern comes first.
  ASSERT_TRUE(WriteFile(fares + "/gtfs-numbers.csv", "route_id,pattern,number\nR1,S1>S2,40\n"));
  open(tmp.filePath("feed"));
  EXPECT_EQ(find<QLineEdit>("routeNo")->text(), QStringLiteral("40"));

  // Folders left empty are the current one: the messages name it in full.
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(fares));
  dirs.FareDataDir.clear();
  dirs.TapeDataDir.clear();
  stubs.boxes.answers = {ApiLib::MsgResult::No};
  find<QPushButton>("write")->click();
  QDir::setCurrent(cwd);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  const QString said = stubs.boxes.shown[0].text;
  EXPECT_TRUE(said.contains(QDir(fares).absoluteFilePath("40.hy3"))) << said.toStdString();
  EXPECT_FALSE(said.contains("./40.hy3")) << said.toStdString();
  EXPECT_TRUE(QFileInfo::exists(fares + "/40.times.csv"));
}

TEST_F(ImportDialog, AllPatternsAtOnceUnderTheMappingsNumbers) {
  open(QStringLiteral(K31_SOURCE_DIR "/data/gtfs/mlit-sample"));
  QPushButton* all = find<QPushButton>("writeAll");
  ASSERT_TRUE(all->isEnabled());
  stubs.boxes.answers = {ApiLib::MsgResult::Yes};
  all->click();
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith(QStringLiteral("2 パターンのうち 2 パターンを"))) << stubs.boxes.shown[0].text.toStdString();
  for (const char* name : {"1.hy3", "2.hy3", "1.times.csv", "2.source.txt", "gtfs-numbers.csv"})
    EXPECT_TRUE(QFileInfo::exists(fares + "/" + name)) << name;
  EXPECT_TRUE(QFileInfo::exists(tapes + "/2Tp.csv"));
  EXPECT_TRUE(summary().contains(QStringLiteral("2 | 21000-0 川57 末吉橋矢向循環 | 1 | 川崎駅西口 → 川崎駅西口 | 21 | 10 | 書きました")))
      << summary().toStdString();
  DataIo::RouteData route;
  ASSERT_TRUE(DataIo::LoadRoute(route, {"2", 1, fares, {}}).ok());
  EXPECT_EQ(route.RecordCount, 21);

  // Again: it names what it would replace, and No leaves everything as it was.
  QFile before(fares + "/2.hy3");
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray bytes = before.readAll();
  ASSERT_TRUE(WriteFile(fares + "/2.hy3", "mine"));
  stubs.boxes.answers = {ApiLib::MsgResult::No};
  all->click();
  ASSERT_EQ(stubs.boxes.shown.size(), 2);
  EXPECT_TRUE(stubs.boxes.shown[1].text.contains(QStringLiteral("次のファイルは上書きします:\n") + fares + "/1.hy3"))
      << stubs.boxes.shown[1].text.toStdString();
  QFile mine(fares + "/2.hy3");
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), QByteArray("mine"));
  EXPECT_FALSE(bytes.isEmpty());

  // The pattern now offers the number the mapping gave it.
  choose(1);
  EXPECT_EQ(find<QLineEdit>("routeNo")->text(), QStringLiteral("2"));
}

TEST_F(ImportDialog, SlowReadShowsProgressAndCancels) {
  // A reader that stays half way until it is told to stop.
  std::atomic<bool> stopped{false};
  dialog->setReader([&](const QString&, const gtfs::Progress& progress) {
    while (progress(500, 1000)) QThread::msleep(5);
    stopped = true;
    gtfs::ReadResult r;
    r.cancelled = true;
    return r;
  });
  dialog->OpenFeed(QStringLiteral("slow.zip"));
  QProgressBar* bar = find<QProgressBar>("progress");
  EXPECT_FALSE(bar->isVisible()) << "a quick read shows no bar";
  EXPECT_FALSE(find<QPushButton>("openZip")->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && bar->value() == 500; }));
  EXPECT_TRUE(find<QPushButton>("cancel")->isVisible());

  // Half the bar is filled: the highlight colour on the left, none on the right.
  const QImage shot = bar->grab().toImage();
  const QColor highlight = bar->palette().color(QPalette::Highlight);
  auto highlighted = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = x0; x < x1; ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.hue() - highlight.hue()) < 20 && c.saturation() > 60) ++n;
      }
    return n;
  };
  EXPECT_GT(highlighted(2, shot.width() * 2 / 5), 20);
  EXPECT_EQ(highlighted(shot.width() * 3 / 5, shot.width() - 2), 0);

  find<QPushButton>("cancel")->click();
  ASSERT_TRUE(WaitFor([&] { return !dialog->reading(); }));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(summary(), QStringLiteral("取り込みを中止しました"));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(find<QPushButton>("openZip")->isEnabled());

  // Closing the dialog during a read stops the read too.
  stopped = false;
  dialog->OpenFeed(QStringLiteral("slow.zip"));
  find<QPushButton>("close")->click();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(dialog->reading());
}
