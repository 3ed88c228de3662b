// "録画中" from the command line: the board recorded on the wall clock as it runs. A board that
// is killed leaves a video that plays up to its last second; one that is ended closes it whole.
#include "install/ProcessSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Frames of the video stream and whether there is sound, as ffprobe counts them.
std::pair<int, bool> probe(const QString& file) {
  const processsupport::Ran r = processsupport::Run(
      QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-print_format", "json", "-show_streams", file},
      QProcessEnvironment::systemEnvironment(), 60000);
  int frames = 0;
  bool audio = false;
  for (const QJsonValue s : QJsonDocument::fromJson(r.out).object()["streams"].toArray()) {
    if (s["codec_type"].toString() == "video") frames = s["nb_read_frames"].toString().toInt();
    if (s["codec_type"].toString() == "audio") audio = true;
  }
  return {frames, audio};
}

}  // namespace

TEST(LiveRecord, AKilledOrEndedBoardLeavesAVideoThatPlays) {
  struct Case {
    int signal;
    const char* what;
  };
  for (const Case c : {Case{SIGKILL, "killed"}, Case{SIGTERM, "ended"}}) {
    SCOPED_TRACE(c.what);
    QTemporaryDir home;
    // A copy of the program: an ended board saves its settings beside itself.
    for (const char* f : {"K31_000", "libk31_record.so"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(K31_BUILD_DIR "/") + f, home.filePath(f)));
    QFile(home.filePath("K31_000")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = processsupport::BareEnvironment(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess board;
    board.setProcessEnvironment(env);
    board.setWorkingDirectory(home.path());
    board.start(home.filePath("K31_000"), {"--record-live", home.filePath("live.mp4")});
    ASSERT_TRUE(board.waitForStarted(10000));
    // Recording once the file has its first second.
    QElapsedTimer t;
    t.start();
    while (QFileInfo(home.filePath("live.mp4")).size() < 2000 && t.elapsed() < 30000) QThread::msleep(50);
    QThread::msleep(2500);
    ::kill(pid_t(board.processId()), c.signal);
    ASSERT_TRUE(board.waitForFinished(30000));
    const auto [frames, audio] = probe(home.filePath("live.mp4"));
    EXPECT_GE(frames, 2 * 30) << "the seconds before the end play: " << board.readAllStandardError().toStdString();
    EXPECT_TRUE(audio);
  }
}
