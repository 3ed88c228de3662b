// Recording a ride: K31_000 --record as a process, a 5-minute and a 30-minute ride of the sample
// route (its chimes and announcements) at 1x zoom, 30 fps. Figures: render time / ride time (the
// goal is a quarter or less) and the process's peak memory, which must not grow with the ride's
// length. The reference, in the same run: FFmpeg's own command encoding as many blank frames of
// the same size with silence, with the same codec settings.
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "record/EncoderThread.h"
#include "record/SinkModule.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>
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

// ---- the interface thread's share of a recorded frame --------------------------------------
// A live recording as the board makes it: the panel painted into a picture on the interface
// thread, its fares moving every third of a second, then the frame encoded there (the way it
// was, kept as the reference) or handed to the encoder's thread (as now). Figures: the time the
// interface thread spends on a frame (and after_grab_us, its part after the grab: the encoding
// before, the hand-over now), beside a plain frame grab in the same run. "live" paces the frames
// at 30 a second as the wall clock does (its reference is the grab paced alike: a thread that
// sleeps between frames runs each one colder) and counts pictures let go; "offline" hands them
// over as fast as the queue takes them, as a ride rendered to a file does.
namespace {

enum Path { kGrabOnly, kGrabOnlyPaced, kEncodeHere, kHandOverLive, kHandOverOffline };

QImage grab(QWidget& w) {
  QImage img(w.size(), QImage::Format_RGB32);
  img.fill(Qt::black);
  w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
  return img;
}

void BM_RecordedFrameOnTheInterfaceThread(benchmark::State& state) {
  const Path path = Path(state.range(0));
  Form1 panel;
  panel.setPicture(panel.imgRes(0));
  panel.setZoom(int(state.range(1)));
  panel.show();
  QCoreApplication::processEvents();
  const QImage first = grab(panel);
  QTemporaryDir dir;
  std::unique_ptr<record::VideoSink> sink;
  std::unique_ptr<record::EncoderThread> encoder;
  if (path != kGrabOnly && path != kGrabOnlyPaced) {
    QString why;
    sink = record::NewSink(&why);
    record::SinkSettings s;
    s.path = QFile::encodeName(dir.filePath("frames.mp4")).toStdString();
    s.width = first.width();
    s.height = first.height();
    if (!sink || !sink->open(s)) {
      state.SkipWithError("the encoder cannot be opened");
      return;
    }
    if (path != kEncodeHere)
      encoder = std::make_unique<record::EncoderThread>(
          std::move(sink), 2, size_t(first.sizeInBytes()), path == kHandOverLive ? 15 : 8,
          path == kHandOverLive ? record::EncoderThread::WhenFull::Drop : record::EncoderThread::WhenFull::Wait);
  }
  std::vector<int16_t> sound(1600 * 2, 0);
  int64_t k = 0;
  double afterGrab = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (path == kHandOverLive || path == kGrabOnlyPaced) std::this_thread::sleep_until(start + std::chrono::microseconds(k * 1000000 / 30));
    const auto t0 = std::chrono::steady_clock::now();
    if (k % 10 == 0) {
      for (int i = 1; i <= 50; ++i) panel.Degit(i)->setValue(160 + 10 * i + 10 * int(k / 10 % 2));
      QCoreApplication::processEvents();
    }
    const QImage picture = grab(panel);
    const auto t1 = std::chrono::steady_clock::now();
    ++k;
    const bool flush = k % 30 == 0;
    bool ok = true;
    if (path == kEncodeHere) {
      ok = sink->addFrame(picture.constBits(), int(picture.bytesPerLine())) && sink->addAudio(sound.data(), 1600);
      if (flush) sink->flush();
    } else if (encoder) {
      ok = encoder->push(picture, sound.data(), 1600, flush);
    }
    const auto t2 = std::chrono::steady_clock::now();
    afterGrab += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    if (!ok) {
      state.SkipWithError("the encoder failed");
      break;
    }
  }
  // The part that moved off the interface thread: the encoding, or now the hand-over alone.
  state.counters["after_grab_us"] = k > 0 ? afterGrab * 1e6 / double(k) : 0;
  if (encoder) {
    state.counters["dropped"] = double(encoder->dropped());
    encoder->finish();
  } else if (sink) {
    sink->finish();
  }
  static const char* const kNames[] = {"grab only (reference)", "grab only at 30 a second (reference)",
                                       "grab + encode here (before)",
                                       "grab + hand over, live (now)", "grab + hand over, offline (now)"};
  state.SetLabel(std::string(kNames[path]) + ", " + std::to_string(state.range(1)) + "x");
}
BENCHMARK(BM_RecordedFrameOnTheInterfaceThread)
    ->ArgNames({"path", "zoom"})
    ->ArgsProduct({{kGrabOnly, kGrabOnlyPaced, kEncodeHere, kHandOverLive, kHandOverOffline}, {1, 3}})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
