// "録画..." on the console: the window reached from the menu, the recording it starts (a process
// of the program with the choices made; here a stand-in that reports progress as it would), its
// progress and time left while the console stays free, 中止, and a file that is there.
#include "app/BoardFixture.h"
#include "app/CommandLine.h"
#include "console/RecordDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace boardtest;

namespace {

struct RecordDialogTest : BoardTest {
  QTemporaryDir dir;
  QString args() const {
    QFile f(dir.filePath("args.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
  }
  // Stands in for the program: keeps its arguments, reports progress, and ends on SIGTERM as
  // the recorder does (exit 1 with its message) or after `seconds`.
  RecordDialog* open(int seconds) {
    const QString script = dir.filePath("rec.sh");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" > '%1'\ntrap 'echo \"K31_000: 録画を中止しました。\" >&2; exit 1' TERM\n"
                           "echo 'progress 15 60'\nsleep 0.3\necho 'progress 30 60'\ni=0\nwhile [ $i -lt %2 ]; do sleep 0.1; i=$((i+1)); done\n"
                           "echo 'progress 60 60'\nexit 0\n")
                .arg(dir.filePath("args.txt"))
                .arg(seconds * 10)
                .toLocal8Bit());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QAction* item = ctl().findChild<QAction*>(QStringLiteral("MnuRecord"));
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    item->trigger();
    auto* d = ctl().findChild<RecordDialog*>(QStringLiteral("RecordDialog"));
    EXPECT_NE(d, nullptr);
    if (d) d->setProgram(script);
    return d;
  }
  static bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
};

}  // namespace

TEST_F(RecordDialogTest, StartsTheRecordingWithTheChoicesShowsProgressAndStopsOnAbort) {
  setRoute12();
  RecordDialog* d = open(20);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->isVisible());
  d->setOutput(dir.filePath("route12.mp4"));
  d->findChild<QCheckBox*>()->setChecked(true);  // lossless: the name follows to .mkv
  EXPECT_EQ(d->findChild<QLineEdit*>()->text(), dir.filePath("route12.mkv"));
  // What the window asks for is what the program's command line takes.
  const QStringList asked = d->arguments(false);
  const CommandLine::Options parsed = CommandLine::Parse(asked);
  EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
  EXPECT_TRUE(parsed.record.on && parsed.record.lossless && parsed.record.progress);
  EXPECT_EQ(parsed.ride.route, QStringLiteral("12"));

  ASSERT_TRUE(d->start());
  auto* bar = d->findChild<QProgressBar*>();
  ASSERT_TRUE(waitFor([&] { return bar->value() >= 500; })) << bar->value();
  EXPECT_TRUE(d->recording());
  bool leftShown = false;
  for (QLabel* l : d->findChildren<QLabel*>()) leftShown = leftShown || l->text().startsWith(QStringLiteral("残り"));
  EXPECT_TRUE(leftShown);
  EXPECT_EQ(args(), asked.join(' '));
  // The board stays free while it records.
  EXPECT_TRUE(program->ride().stepForward());
  EXPECT_EQ(program->ride().position(), 2);

  QSignalSpy ended(d, &RecordDialog::finished);
  d->abort();
  ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
  EXPECT_FALSE(ended.first().first().toBool());
  EXPECT_TRUE(d->lastMessage().contains(QStringLiteral("中止"))) << d->lastMessage().toStdString();
}

TEST_F(RecordDialogTest, AFileThatIsThereIsReplacedOnlyWhenTheUserSaysSo) {
  setRoute12();
  RecordDialog* d = open(0);
  ASSERT_NE(d, nullptr);
  const QString path = dir.filePath("there.mp4");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  d->setOutput(path);
  stubs.boxes.answers = {ApiLib::MsgResult::No};
  EXPECT_FALSE(d->start());
  EXPECT_FALSE(d->recording());
  ASSERT_EQ(stubs.boxes.shown.size(), 1);

  stubs.boxes.answers = {ApiLib::MsgResult::Yes};
  QSignalSpy ended(d, &RecordDialog::finished);
  ASSERT_TRUE(d->start());
  ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }));
  EXPECT_TRUE(ended.first().first().toBool());
  EXPECT_TRUE(args().contains(QStringLiteral("--force")));
}
