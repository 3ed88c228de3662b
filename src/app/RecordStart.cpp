// RecordStart: the command line's recording of a ride.
#include "app/RecordStart.h"

#include "app/LongOption.h"
#include "app/Program.h"
#include "console/frmCtl.h"
#include "panel/Form1.h"
#include "record/Recorder.h"
#include "ride/RideLog.h"
#include "ride/TimetableRide.h"
#include "settings/SettingsRecord.h"
#include "sound/Mixer.h"
#include "support/ApiLib.h"
#include "support/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace RecordStart {

namespace {

void say(FILE* stream, const QString& text) {
  std::fprintf(stream, "K31_000: %s\n", text.toLocal8Bit().constData());
  std::fflush(stream);
}

// After the ride's last step the recording runs on until every sound has ended and a second
// more; at most this long, for a sound that never ends.
constexpr int kTailSeconds = 1;
constexpr int kMaxTailSeconds = 30;

// SIGTERM or SIGINT (the console's 中止, Ctrl+C): the recording ends at the next frame and the
// file is closed whole.
volatile std::sig_atomic_t stopAsked = 0;
void askStop(int) { stopAsked = 1; }

bool anySound() {
  for (int c = 0; c < sound::kMixerChannels; ++c)
    if (sound::Playing(c)) return true;
  return false;
}

}  // namespace

bool Take(const QString& name, bool hasValue, const QString& value, const QStringList& arguments, qsizetype& i,
          Request& r, QString& error) {
  const bool flag = name == QLatin1String("force") || name == QLatin1String("lossless") ||
                    name == QLatin1String("progress");
  const bool valued = name == QLatin1String("record") || name == QLatin1String("record-live") || name == QLatin1String("zoom") ||
                      name == QLatin1String("fps") || name == QLatin1String("part");
  if (!flag && !valued) return false;
  if (flag) {
    error = LongOption::RefuseValue(name, hasValue);
    (name == QLatin1String("force") ? r.force : name == QLatin1String("lossless") ? r.lossless : r.progress) = true;
    return true;
  }
  QString v;
  if (!LongOption::Take(name, hasValue, value, arguments, i, v, error)) return true;
  bool ok = false;
  if (name == QLatin1String("record-live")) {
    r.live = v;
    if (v.isEmpty()) error = QStringLiteral("--record-live には書き出すファイルの名前が必要です。");
  } else if (name == QLatin1String("record")) {
    r.on = true;
    r.path = v;
    if (v.isEmpty()) error = QStringLiteral("--record には書き出すファイルの名前が必要です。");
  } else if (name == QLatin1String("zoom")) {
    r.zoom = v.toInt(&ok);
    if (!ok || r.zoom < 1 || r.zoom > 6) error = QStringLiteral("--zoom は 1 から 6 です (「%1」)。").arg(v);
  } else if (name == QLatin1String("fps")) {
    r.fps = v.toInt(&ok);
    if (!ok || (r.fps != 30 && r.fps != 60)) error = QStringLiteral("--fps は 30 か 60 です (「%1」)。").arg(v);
  } else {
    if (v == QLatin1String("panel")) r.withConsole = false;
    else if (v == QLatin1String("panel+console")) r.withConsole = true;
    else error = QStringLiteral("--part は panel か panel+console です (「%1」)。").arg(v);
  }
  return true;
}

QString Check(const Request& r, const RideStart::Request& ride) {
  const Request plain;
  const bool any = r.zoom != plain.zoom || r.fps != plain.fps || r.withConsole || r.lossless || r.force || r.progress;
  if (r.on && !r.live.isEmpty()) return QStringLiteral("--record と --record-live はどちらか一つです。");
  if (!r.live.isEmpty()) {
    if (r.zoom != plain.zoom || r.withConsole || r.lossless || r.progress)
      return QStringLiteral("--record-live と使えるのは --fps と --force です。");
    QString why;
    if (record::FormatFor(r.live, false, &why); !why.isEmpty()) return why;
    return QString();
  }
  if (!r.on && any) return QStringLiteral("--zoom、--fps、--part、--lossless、--force は --record と使います。");
  if (!r.on) return QString();
  if (!ride.on) return QStringLiteral("--record には --ride で録画する系統が必要です。");
  if (ride.loop) return QStringLiteral("--record は一便を録画します: --loop とは使えません。");
  QString why;
  record::FormatFor(r.path, r.lossless, &why);
  return why;
}

QString Usage() {
  return QStringLiteral(
      "  --record ファイル --ride 系統 [--trip 便 | --at 時:分] [--speed N] [--zoom Z] [--fps 30|60]\n"
      "           [--part panel|panel+console] [--lossless] [--force]\n"
      "                 運行を画面も音声装置も使わずに動画に書き出します (.mp4 は H.264 と AAC、\n"
      "                 .mkv に --lossless で PNG と FLAC)。運行記録は動画の横の .csv に書きます。\n"
      "                 あるファイルは --force を付けたときだけ置き換えます。\n"
      "  --record-live ファイル [--fps 30|60] [--force]\n"
      "                 起動したときから、手で操作する表示器を実時間で録画します (終了まで)。\n");
}

QString LogPathFor(const QString& video) {
  const QFileInfo info(video);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
}

int Run(const Request& r, RideStart::Request ride) {
  const QFileInfo out(r.path);
  if (out.exists() || out.isSymLink()) {
    if (!r.force) {
      say(stderr, QStringLiteral("「%1」はもうあります。置き換えるときは --force を付けてください。").arg(r.path));
      return 1;
    }
    if (!QFileInfo(out.canonicalFilePath()).isFile()) {
      say(stderr, QStringLiteral("「%1」は通常のファイルではないので置き換えません。").arg(r.path));
      return 1;
    }
  }
  QString why;
  record::RecordOptions options;
  options.format = record::FormatFor(r.path, r.lossless, &why);
  options.fps = r.fps;
  options.zoom = r.zoom;
  // A new file is written where it is asked for, so a recording that is killed leaves it there,
  // playable up to its last second. A file replaced with --force is replaced only once the new
  // one is closed (or stopped by a full disk): until then it is made under a name of its own.
  const QString finalPath = out.absoluteFilePath();
  const bool replacing = out.exists() || out.isSymLink();
  options.path = replacing ? out.dir().filePath(QStringLiteral(".%1.part").arg(out.fileName())) : finalPath;
  if (replacing) QFile::remove(options.path);

  // Messages go to the error stream: no one is there to answer a box.
  static ApiLib::MessageBoxService toStandardError;
  SimulatedClock clock(QDateTime(QDate::currentDate(), QTime(0, 0)));
  Program program(&clock);
  ApiLib::setMessageBoxService(&toStandardError);
  sound::OpenOffline();
  program.Start();

  // The board's clock shows the time of day of the ride: the trip's first departure, less the
  // lead the ride begins with.
  ride.speed = std::max(ride.speed, 1);
  RideStart::Plan plan = RideStart::Prepare(ride, program.settings().dataDir.FareDataDir, clock.now());
  if (!plan.why.isEmpty()) {
    say(stderr, plan.why);
    return 1;
  }
  const int32_t first = plan.table.trips[size_t(plan.trip)].firstDeparture();
  clock.setNow(QDateTime(QDate::currentDate(), QTime(0, 0)).addSecs(std::max(0, first - plan.options.leadSeconds)));

  {
    QSignalBlocker keepStoredZoom(&program.panel());
    program.panel().setZoom(r.zoom);
  }
  std::vector<QWidget*> parts{&program.panel()};
  if (r.withConsole) parts.push_back(&program.console());
  record::Recorder recorder(clock, parts, options);

  if (ride.log.isEmpty()) ride.log = LogPathFor(finalPath);
  if (const QFileInfo log(ride.log); (log.exists() || log.isSymLink()) && !r.force) {
    say(stderr, QStringLiteral("運行記録「%1」はもうあります。置き換えるときは --force を付けてください。").arg(ride.log));
    return 1;
  }
  program.rideLog().setFrameSource([&recorder] { return recorder.frame(); });
  if (const QString e = recorder.open(); !e.isEmpty()) {
    say(stderr, e);
    QFile::remove(options.path);
    return 1;
  }
  if (const QString e = RideStart::Start(program, ride); !e.isEmpty()) {
    say(stderr, e);
    recorder.finish();
    QFile::remove(options.path);
    return 1;
  }

  TimetableRide& driver = program.timetableRide();
  const auto& trip = plan.table.trips[size_t(plan.trip)];
  // A ride that never reaches its end (a voice that hangs each stop) still ends the recording.
  const int64_t limitFrames =
      int64_t(std::max(0, trip.lastArrival() - first) + plan.options.leadSeconds + 600) * r.fps * 2 / ride.speed + 600LL * r.fps;
  // What the progress counts to: the ride from its lead to the last arrival, and a little tail.
  const int64_t expectedFrames =
      (int64_t(std::max(0, trip.lastArrival() - first)) * 1000 / ride.speed + (plan.options.leadSeconds + 5) * 1000) * r.fps / 1000;
  stopAsked = 0;
  struct sigaction stop {};
  stop.sa_handler = askStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  int64_t endedAt = -1;
  const bool showProgress = isatty(STDERR_FILENO);
  while (recorder.step()) {
    const TimetableRide::State s = driver.state();
    if (endedAt < 0 && (s == TimetableRide::State::Ended || s == TimetableRide::State::Idle))
      endedAt = recorder.frame();
    if (endedAt >= 0) {
      const int64_t after = recorder.frame() - endedAt;
      if ((!anySound() && after >= kTailSeconds * r.fps) || after >= kMaxTailSeconds * r.fps) break;
    }
    if (recorder.frame() >= limitFrames || stopAsked) break;
    if (r.progress && recorder.frame() % (r.fps / 2) == 0) {
      std::fprintf(stdout, "progress %lld %lld\n", static_cast<long long>(recorder.frame()),
                   static_cast<long long>(std::max(expectedFrames, recorder.frame())));
      std::fflush(stdout);
    }
    if (showProgress && recorder.frame() % (r.fps * 10) == 0)
      std::fprintf(stderr, "\rK31_000: 録画中 %lld 秒", static_cast<long long>(recorder.frame() / r.fps));
  }
  if (showProgress) std::fprintf(stderr, "\n");
  program.rideLog().close();
  const int64_t frames = recorder.frame();
  const QString stopped = recorder.error();
  const QString closing = recorder.finish();
  // A recording cut short by the disk keeps what it has, under the name asked for.
  const bool any = QFileInfo(options.path).size() > 0;
  if (replacing && any) {
    QFile::remove(finalPath);
    if (!QFile::rename(options.path, finalPath)) {
      say(stderr, QStringLiteral("「%1」を「%2」にできません。").arg(options.path, finalPath));
      return 1;
    }
  }
  if (stopAsked && stopped.isEmpty() && closing.isEmpty()) {
    say(stderr, QStringLiteral("録画を中止しました。ここまでの映像は「%1」にあります。").arg(finalPath));
    return 1;
  }
  if (!stopped.isEmpty() || !closing.isEmpty()) {
    say(stderr, stopped.isEmpty() ? closing : stopped);
    return 1;
  }
  say(stdout, QStringLiteral("録画しました: %1 (%2 こま、%3 秒)")
                  .arg(finalPath)
                  .arg(frames)
                  .arg(double(frames) / r.fps, 0, 'f', 3));
  return 0;
}

}  // namespace RecordStart
