// Recording a ride: K31_000 --record as a process, a 5-minute and a 30-minute ride of the sample
// route (its chimes and announcements) at 1x zoom, 30 fps. Figures: render time / ride time (the
// goal is a quarter or less) and the process's peak memory, which must not grow with the ride's
// length. The reference, in the same run: FFmpeg's own command encoding as many blank frames of
// the same size with silence, with the same codec settings.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Ran {
  int status = -1;
  double seconds = 0;
  double peakMB = 0;
};

// Runs `argv` in `dir` with its output to `log`: the wall time and the peak resident memory.
Ran run(const QStringList& args, const QString& dir, const QString& log) {
  std::vector<QByteArray> bytes;
  for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray logName = QFile::encodeName(log);
  posix_spawn_file_actions_addopen(&actions, 1, logName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const QByteArray where = QFile::encodeName(dir);
  posix_spawn_file_actions_addchdir_np(&actions, where.constData());
  Ran r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return r;
  rusage use{};
  int status = 0;
  wait4(pid, &status, 0, &use);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peakMB = double(use.ru_maxrss) / 1024.0;
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// The program beside its settings (the sample's chimes and announcements) and route 12 with one
// trip whose eleven stops are spread over `minutes`.
struct Studio {
  QTemporaryDir dir;
  QString bin, work;
  explicit Studio(int minutes) {
    bin = dir.filePath("bin");
    work = dir.filePath("work");
    QDir().mkpath(bin);
    QDir().mkpath(work);
    for (const char* f : {"K31_000", "libk31_record.so"}) QFile::copy(QStringLiteral(K31_BUILD_DIR "/") + f, bin + "/" + f);
    QFile(bin + "/K31_000").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    run({QStringLiteral(K31_BUILD_DIR "/k31_sample_settings"), bin + "/K31_000.in4"}, work, dir.filePath("settings.log"));
    for (const QString& f : QDir(QStringLiteral(K31_SOURCE_DIR "/data/sample")).entryList(QDir::Files))
      QFile::copy(QStringLiteral(K31_SOURCE_DIR "/data/sample/") + f, work + "/" + f);
    QFile t(work + "/12.times.csv");
    if (!t.open(QIODevice::WriteOnly)) return;
    t.write("trip_id,service_id,headsign,駅前,市役所前,中央通り,県立病院前,本町二丁目,図書館・美術館前,山下公園,"
            "東高校前,緑ヶ丘団地,運動公園入口,北町車庫\nB1,平日,北町車庫");
    for (int i = 0; i < 11; ++i) {
      const int s = 8 * 3600 + i * minutes * 60 / 10;
      t.write(QStringLiteral(",%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                  .arg(s % 60, 2, 10, QLatin1Char('0')).toUtf8());
    }
    t.write("\n");
  }
};

double framesIn(const QString& log) {
  QFile f(log);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\((\\d+) こま")).match(QString::fromUtf8(f.readAll()));
  return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

void BM_RecordRide(benchmark::State& state) {
  const int minutes = int(state.range(0));
  Studio s(minutes);
  double frames = 0, ratio = 0, peak = 0;
  for (auto _ : state) {
    QFile::remove(s.work + "/ride.mp4");
    QFile::remove(s.work + "/ride.csv");
    const Ran r = run({s.bin + "/K31_000", "--record", "ride.mp4", "--ride", "12", "--trip", "B1"}, s.work,
                      s.dir.filePath("record.log"));
    frames = framesIn(s.dir.filePath("record.log"));
    if (r.status != 0 || frames <= 0) {
      state.SkipWithError("the recording failed");
      return;
    }
    state.SetIterationTime(r.seconds);
    ratio = r.seconds / (frames / 30.0);
    peak = r.peakMB;
  }
  state.counters["ride_s"] = frames / 30.0;
  state.counters["render_per_ride"] = ratio;
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_RecordRide)->Arg(5)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The reference: the same number of frames, blank, of the board's size, with silence, encoded
// by FFmpeg's command with the recorder's settings.
void BM_FfmpegBlankFramesReference(benchmark::State& state) {
  const int minutes = int(state.range(0));
  QTemporaryDir dir;
  double ratio = 0, peak = 0;
  const QString seconds = QString::number(minutes * 60 + 20);  // the ride's lead and tail
  for (auto _ : state) {
    const Ran r = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=black:s=710x244:r=30", "-f", "lavfi",
                       "-i", "anullsrc=r=48000:cl=stereo", "-t", seconds, "-c:v", "libx264", "-preset", "veryfast",
                       "-tune", "animation", "-crf", "18", "-g", "30", "-bf", "0", "-pix_fmt", "yuv420p", "-c:a", "aac",
                       "-b:a", "192k", "-movflags", "frag_keyframe+empty_moov+default_base_moof", "blank.mp4"},
                      dir.path(), dir.filePath("ffmpeg.log"));
    if (r.status != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    state.SetIterationTime(r.seconds);
    ratio = r.seconds / seconds.toDouble();
    peak = r.peakMB;
  }
  state.counters["render_per_ride"] = ratio;
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_FfmpegBlankFramesReference)->Arg(5)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
