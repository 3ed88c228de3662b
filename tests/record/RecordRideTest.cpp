// K31_000 --record as a real process, without a display or a sound device: a 20-stop ride at
// x1 rendered to H.264 + AAC, then read back with ffprobe and ffmpeg the way a viewer sees it.
// The cells are read from the decoded frames by their seven segments, the step chime found in
// the decoded sound, both held against the ride log and the route's fares.
#include "controls/DegitFace.h"
#include "install/ProcessSupport.h"
#include "panel/PanelLayout.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace {

constexpr int kStops = 20;
constexpr int kGapSeconds = 3;
constexpr int kFps = 30;
constexpr int kRate = 48000;
constexpr double kStepHz = 6000;  // the step chime: a tone nothing else in the ride holds
constexpr int kSamplesPerFrame = kRate / kFps;

QString stopName(int i) { return QStringLiteral("停留所%1").arg(i, 2, 10, QLatin1Char('0')); }
// The route's fare from section `from` to stop `at` (both 1-based), 0 where the cell is blank.
int fare(int from, int at) { return from <= at ? 150 + 10 * (at - from) : 0; }

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray toneWav(double hz, int ms) {
  const int n = kRate * ms / 1000;
  QByteArray pcm;
  for (int i = 0; i < n; ++i) {
    const double env = std::min(1.0, std::min(i, n - i) / 96.0);  // 2 ms ramps: no click
    const auto s = int16_t(std::lround(12000 * env * std::sin(2 * std::numbers::pi * hz * i / kRate)));
    pcm.append(reinterpret_cast<const char*>(&s), 2);
  }
  QByteArray w("RIFF");
  auto u32 = [&w](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&w](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
  u32(uint32_t(36 + pcm.size()));
  w += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
  w += "data";
  u32(uint32_t(pcm.size()));
  return w + pcm;
}

// A folder with the program (which keeps its settings beside itself), settings that name the
// chimes, and route 20: its fares, announcements and a table of one stop every three seconds.
struct Studio {
  QTemporaryDir dir;
  QString bin, work, why;

  Studio() {
    bin = dir.filePath("bin");
    work = dir.filePath("work");
    QDir().mkpath(bin);
    QDir().mkpath(work);
    for (const char* f : {"K31_000", "libk31_record.so"})
      if (!QFile::copy(QStringLiteral(K31_BUILD_DIR "/") + f, bin + "/" + f)) why = QStringLiteral("copy ") + f;
    QFile(bin + "/K31_000").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const processsupport::Ran settings =
        processsupport::Run(QStringLiteral(K31_BUILD_DIR "/k31_sample_settings"), {bin + "/K31_000.in4"},
                            processsupport::BareEnvironment(dir.path()));
    if (!settings.exitedWith(0)) why = settings.describe();
    writeFile(work + "/step.wav", toneWav(kStepHz, 300));
    writeFile(work + "/pre_tape.wav", toneWav(800, 250));
    writeFile(work + "/route_set.wav", toneWav(600, 200));
    QByteArray csv = "停留所名,整理券番号";
    for (int j = 1; j <= 150; ++j) csv += "," + QByteArray::number(j);
    csv += "\n";
    for (int i = 1; i <= kStops; ++i) {
      csv += stopName(i).toUtf8() + "," + QByteArray::number(i);
      for (int j = 1; j <= 150; ++j) csv += "," + QByteArray::number(fare(j, i));
      csv += "\n";
    }
    writeFile(work + "/20.csv", csv);
    const processsupport::Ran hy3 = processsupport::Run(QStringLiteral(K31_BUILD_DIR "/hy3csv"),
                                                       {"to-hy3", work + "/20.csv", work + "/20.hy3"},
                                                       processsupport::BareEnvironment(dir.path()));
    if (!hy3.exitedWith(0)) why = hy3.describe();
    QByteArray tape = "\xEF\xBB\xBF\"このバスは" + stopName(kStops).toUtf8() + "行きです。\",0,0\r\n";
    for (int i = 2; i <= kStops; ++i) tape += "\"次は、" + stopName(i).toUtf8() + "です。\",1,1\r\n";
    writeFile(work + "/20Tp.csv", tape);
    QByteArray times = "trip_id,service_id,headsign";
    for (int i = 1; i <= kStops; ++i) times += "," + stopName(i).toUtf8();
    times += "\nR1,平日," + stopName(kStops).toUtf8();
    for (int i = 0; i < kStops; ++i) {
      const int s = 8 * 3600 + i * kGapSeconds;
      times += QStringLiteral(",%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(s % 60, 2, 10, QLatin1Char('0')).toUtf8();
    }
    // A short trip, a stop a second, for the tests that look at the file rather than the ride.
    times += "\nS1,平日," + stopName(kStops).toUtf8();
    for (int i = 0; i < kStops; ++i) times += QStringLiteral(",09:00:%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    writeFile(work + "/20.times.csv", times + "\n");
  }

  processsupport::Ran record(const QStringList& args, const QString& wrap = QString()) {
    QProcessEnvironment env = processsupport::BareEnvironment(dir.path());
    if (wrap.isEmpty()) return processsupport::Run(bin + "/K31_000", args, env, 600000, work);
    // Under a shell that limits the process first (a file size limit stands for a full disk).
    QStringList quoted;
    for (const QString& a : args) quoted << "'" + a + "'";
    return processsupport::Run(QStringLiteral("/bin/sh"), {"-c", wrap + "; exec '" + bin + "/K31_000' " + quoted.join(' ')},
                               env, 600000, work);
  }
};

Studio& studio() {
  static Studio s;  // one copy of the program for every test here, gone at exit
  return s;
}

QJsonObject probe(const QString& file, const QStringList& extra = {}) {
  const processsupport::Ran r = processsupport::Run(
      QStringLiteral("ffprobe"),
      QStringList{"-v", "error", "-print_format", "json", "-show_format", "-show_streams"} + extra + QStringList{file},
      QProcessEnvironment::systemEnvironment(), 120000);
  return QJsonDocument::fromJson(r.out).object();
}

// ---- reading the board from decoded frames ------------------------------------------------

// A segment's lit amber against its dim unlit self and the black face; the reader learns a
// segment from its brightest pixels only, so the codec's soft edges do not count.
bool lit(const uint8_t* p) { return p[0] > 160 && p[0] > p[2] + 80; }
bool core(const uint8_t* p) { return p[0] > 210 && p[0] > p[2] + 120; }

// Where each segment of each digit of each cell lies, learnt from the lamp test's frame, where
// every segment is lit: the lit pixels of a cell fall into four digits by the gaps between
// them, and a digit's pixels into its seven segments by where they lie in the digit.
struct SegmentReader {
  int width = 0, height = 0;
  // cell (1..50) -> digit (0..3, left first) -> segment (a..g) -> pixel offsets
  std::map<int, std::vector<std::array<std::vector<int>, 7>>> pixels;

  bool learn(const QByteArray& frame) {
    for (int n = 1; n <= 50; ++n) {
      const QRect r = PanelLayout::CellRect(n).adjusted(-2, -2, 2, 2).intersected(QRect(0, 0, width, height));
      std::vector<int> columns;
      for (int x = r.left(); x <= r.right(); ++x) {
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) count += lit(px(frame, x, y));
        if (count) columns.push_back(x);
      }
      std::vector<std::pair<int, int>> digits;  // x ranges
      for (int x : columns) {
        if (digits.empty() || x > digits.back().second + 1) digits.push_back({x, x});
        else digits.back().second = x;
      }
      if (digits.size() != 4) return false;
      auto& cell = pixels[n];
      for (auto [x0, x1] : digits) {
        int y0 = r.bottom(), y1 = r.top();
        for (int x = x0; x <= x1; ++x)
          for (int y = r.top(); y <= r.bottom(); ++y)
            if (lit(px(frame, x, y))) y0 = std::min(y0, y), y1 = std::max(y1, y);
        std::array<std::vector<int>, 7> segs;
        for (int x = x0; x <= x1; ++x)
          for (int y = y0; y <= y1; ++y) {
            if (!core(px(frame, x, y))) continue;
            const double u = double(x - x0) / std::max(1, x1 - x0), v = double(y - y0) / std::max(1, y1 - y0);
            const bool right = u > 0.5;
            int s = -1;
            if (v < 0.15) s = 0;
            else if (v > 0.85) s = 3;
            else if (v > 0.42 && v < 0.58 && u > 0.25 && u < 0.75) s = 6;
            else if (v > 0.2 && v < 0.4) s = right ? 1 : 5;
            else if (v > 0.6 && v < 0.8) s = right ? 2 : 4;
            if (s >= 0) segs[size_t(s)].push_back(y * width + x);
          }
        cell.push_back(segs);
      }
    }
    return true;
  }

  const uint8_t* px(const QByteArray& f, int x, int y) const {
    return reinterpret_cast<const uint8_t*>(f.constData()) + (size_t(y) * size_t(width) + size_t(x)) * 3;
  }

  // The number a cell shows (0 for blank); -1 for what no digit looks like.
  int read(const QByteArray& frame, int n) const {
    static const std::map<uint8_t, int> digitOf = [] {
      std::map<uint8_t, int> m;
      for (int d = 0; d <= 9; ++d) m[SegmentMask(QChar(u'0' + d))] = d;
      return m;
    }();
    int value = 0;
    bool any = false;
    for (const auto& segs : pixels.at(n)) {
      uint8_t mask = 0;
      for (int s = 0; s < 7; ++s) {
        // Lit: the segment's mean red halfway between unlit (about 50) and lit (about 240).
        int64_t red = 0;
        for (int o : segs[size_t(s)]) red += uint8_t(frame.at(qsizetype(o) * 3));
        if (!segs[size_t(s)].empty() && red > 140 * int64_t(segs[size_t(s)].size())) mask |= uint8_t(1 << s);
      }
      if (!mask) {
        if (any) return -1;  // a gap inside a number
        continue;
      }
      const auto it = digitOf.find(mask);
      if (it == digitOf.end()) return -1;
      value = value * 10 + it->second;
      any = true;
    }
    return value;
  }
};

struct Decoded {
  int width = 0, height = 0;
  std::vector<QByteArray> frameHashes;
  std::vector<std::array<int, 51>> cells;  // per frame, cells 1..50 as read
  std::vector<int16_t> audio;              // interleaved stereo
  bool read = false;
};

Decoded decode(const QString& file) {
  Decoded d;
  const QJsonObject info = probe(file);
  for (const QJsonValue s : info["streams"].toArray())
    if (s["codec_type"].toString() == "video") d.width = s["width"].toInt(), d.height = s["height"].toInt();
  if (d.width <= 0) return d;
  QProcess video;
  video.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  const qsizetype frameBytes = qsizetype(d.width) * d.height * 3;
  SegmentReader reader;
  reader.width = d.width;
  reader.height = d.height;
  std::vector<QByteArray> early;  // frames before the reader has learnt its segments
  QByteArray buf;
  auto take = [&](const QByteArray& frame) {
    d.frameHashes.push_back(QCryptographicHash::hash(frame, QCryptographicHash::Md5));
    if (reader.pixels.empty()) {
      early.push_back(frame);
      if (!reader.learn(frame)) {
        reader.pixels.clear();
        return;
      }
      for (const QByteArray& e : early) {
        std::array<int, 51> c{};
        for (int n = 1; n <= 50; ++n) c[size_t(n)] = reader.read(e, n);
        d.cells.push_back(c);
      }
      early.clear();
      return;
    }
    std::array<int, 51> c{};
    for (int n = 1; n <= 50; ++n) c[size_t(n)] = reader.read(frame, n);
    d.cells.push_back(c);
  };
  while (video.state() != QProcess::NotRunning || video.bytesAvailable()) {
    if (!video.bytesAvailable()) video.waitForReadyRead(5000);
    buf += video.readAllStandardOutput();
    while (buf.size() >= frameBytes) {
      take(buf.left(frameBytes));
      buf.remove(0, frameBytes);
    }
    if (video.state() == QProcess::NotRunning && !video.bytesAvailable()) break;
  }
  video.waitForFinished(60000);
  const processsupport::Ran audio = processsupport::Run(
      QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "s16le", "-ac", "2", "-ar", "48000", "-"},
      QProcessEnvironment::systemEnvironment(), 120000);
  d.audio.resize(size_t(audio.out.size()) / 2);
  std::memcpy(d.audio.data(), audio.out.constData(), d.audio.size() * 2);
  d.read = !reader.pixels.empty() && early.empty();
  return d;
}

// The power of the step chime's tone in 256 samples of the left channel from `at`.
double toneAt(const std::vector<int16_t>& a, size_t at) {
  const int n = 256;
  const double w = 2 * std::numbers::pi * kStepHz / kRate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int i = 0; i < n && (at + size_t(i)) * 2 < a.size(); ++i) {
    const double s0 = a[(at + size_t(i)) * 2] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

// The video frames at which the step chime starts (its tone rises out of silence).
std::vector<int64_t> chimeOnsets(const std::vector<int16_t>& a) {
  std::vector<int64_t> out;
  const double on = 0.25 * 6000.0 * 6000.0 / 4;  // a quarter of the chime's own tone power
  bool sounding = false;
  for (size_t at = 0; at * 2 < a.size(); at += 128) {
    const bool now = toneAt(a, at) > on;
    if (now && !sounding) out.push_back(int64_t(at) / kSamplesPerFrame);
    sounding = now;
  }
  return out;
}

struct LogLine {
  int position = 0;
  int64_t frame = -1;
};

std::vector<LogLine> readLog(const QString& path) {
  std::vector<LogLine> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(',');
    out.push_back({fields.value(2).toInt(), fields.value(fields.size() - 1).toLongLong()});
  }
  return out;
}

int64_t framesSaid(const QByteArray& out) {
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\((\\d+) こま")).match(QString::fromLocal8Bit(out));
  return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// One recording of the ride, read back: made once for the tests that look at it.
struct Ride {
  processsupport::Ran ran;
  Decoded decoded;
  std::vector<LogLine> log;
  QJsonObject info;
};

Ride recorded(const QString& name, const QString& trip) {
  Studio& s = studio();
  Ride r;
  r.ran = s.record({"--record", name, "--ride", "20", "--trip", trip});
  r.info = probe(s.work + "/" + name, {"-count_frames"});
  r.decoded = decode(s.work + "/" + name);
  r.log = readLog(s.work + "/" + QFileInfo(name).completeBaseName() + ".csv");
  return r;
}

}  // namespace

TEST(RecordRide, TheVideoIsTheRideFrameByFrameAndEachStepShowsItsFaresWithItsChime) {
  ASSERT_TRUE(studio().why.isEmpty()) << studio().why.toStdString();
  const Ride r = recorded("ride.mp4", "R1");
  ASSERT_TRUE(r.ran.exitedWith(0)) << r.ran.describe().toStdString();
  const int64_t frames = framesSaid(r.ran.out);
  // Lead, lamp test, 19 steps three seconds apart and the last announcement.
  ASSERT_GT(frames, (kStops - 1) * kGapSeconds * kFps);
  const double ride = double(frames) / kFps;
  bool audio = false;
  for (const QJsonValue s : r.info["streams"].toArray()) {
    if (s["codec_type"].toString() == "audio") {
      audio = true;
      EXPECT_EQ(s["codec_name"].toString(), "aac");
      EXPECT_EQ(s["sample_rate"].toString(), "48000");
    } else {
      EXPECT_EQ(s["codec_name"].toString(), "h264");
      EXPECT_EQ(s["nb_read_frames"].toString().toLongLong(), frames) << "no frame dropped or repeated";
      EXPECT_NEAR(s["duration"].toString().toDouble(), ride, 1.0 / kFps);
      EXPECT_EQ(s["r_frame_rate"].toString(), "30/1");
    }
  }
  EXPECT_TRUE(audio);
  EXPECT_NEAR(r.info["format"]["duration"].toString().toDouble(), ride, 1.0 / kFps);
  EXPECT_EQ(int64_t(r.decoded.frameHashes.size()), frames);

  // Every step: the frame the cells change in, read by their segments, is the frame the log
  // names and the frame the step chime starts in; the cells are the route's fares.
  ASSERT_TRUE(r.decoded.read) << "the lamp test's frame taught the reader every segment";
  ASSERT_EQ(int(r.log.size()), kStops - 1);
  const std::vector<int64_t> onsets = chimeOnsets(r.decoded.audio);
  ASSERT_EQ(onsets.size(), r.log.size()) << "one step chime a step, and no other";
  const auto& cells = r.decoded.cells;
  for (size_t k = 0; k < r.log.size(); ++k) {
    const LogLine& step = r.log[k];
    SCOPED_TRACE("stop " + std::to_string(step.position));
    ASSERT_EQ(step.position, int(k) + 2);
    // The first frame whose cells are this stop's fares.
    auto shows = [&](int64_t f, int at) {
      for (int n = 1; n <= 50; ++n)
        if (cells[size_t(f)][size_t(n)] != fare(n, at)) return false;
      return true;
    };
    int64_t change = -1;
    for (int64_t f = std::max<int64_t>(0, step.frame - 2 * kFps); f < int64_t(cells.size()); ++f)
      if (shows(f, step.position)) {
        change = f;
        break;
      }
    ASSERT_GE(change, 1);
    auto said = [&](int64_t f) {
      std::string t;
      for (int n = 1; n <= 50; ++n) t += std::to_string(cells[size_t(f)][size_t(n)]) + " ";
      return t;
    };
    EXPECT_TRUE(shows(change - 1, step.position - 1)) << "the stop before, up to the change: " << said(change - 1);
    EXPECT_NEAR(double(change), double(step.frame), 1.0) << "the log names the frame";
    EXPECT_NEAR(double(onsets[k]), double(change), 1.0) << "the chime starts with the cells";
    // The fares stay until the next step.
    const int64_t next = k + 1 < r.log.size() ? r.log[k + 1].frame - 1 : int64_t(cells.size()) - 1;
    EXPECT_TRUE(shows(next, step.position)) << said(next);
  }
}

TEST(RecordRide, TheSameRideRendersTheSameFramesAndSound) {
  const Ride a = recorded("once.mp4", "S1");
  const Ride b = recorded("twice.mp4", "S1");
  ASSERT_TRUE(a.ran.exitedWith(0) && b.ran.exitedWith(0)) << b.ran.describe().toStdString();
  ASSERT_EQ(a.decoded.frameHashes.size(), b.decoded.frameHashes.size());
  for (size_t i = 0; i < a.decoded.frameHashes.size(); ++i)
    ASSERT_EQ(a.decoded.frameHashes[i], b.decoded.frameHashes[i]) << "frame " << i;
  ASSERT_EQ(a.decoded.audio.size(), b.decoded.audio.size());
  int worst = 0;
  for (size_t i = 0; i < a.decoded.audio.size(); ++i) worst = std::max(worst, std::abs(a.decoded.audio[i] - b.decoded.audio[i]));
  EXPECT_LE(worst, 1);
}

TEST(RecordRide, WrongRequestsAreSaidAndWriteNothing) {
  Studio& s = studio();
  ASSERT_TRUE(s.why.isEmpty()) << s.why.toStdString();
  struct Case {
    QStringList args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {{"--record", "a.mp4"}, 2, "--record には --ride"},
      {{"--record", "a.avi", "--ride", "20"}, 2, ".mp4 か .mkv"},
      {{"--record", "a.mp4", "--lossless", "--ride", "20"}, 2, ".mkv"},
      {{"--record", "a.mp4", "--ride", "20", "--fps", "25"}, 2, "--fps は 30 か 60"},
      {{"--record", "a.mp4", "--ride", "20", "--zoom", "9"}, 2, "--zoom は 1 から 6"},
      {{"--record", "a.mp4", "--ride", "20", "--part", "console"}, 2, "--part は"},
      {{"--record", "a.mp4", "--ride", "20", "--loop"}, 2, "--loop"},
      {{"--zoom", "2"}, 2, "--record と使います"},
      {{"--record", "a.mp4", "--ride", "99"}, 1, "系統「99」を運行できません"},
      {{"--record", "a.mp4", "--ride", "20", "--trip", "Z9"}, 1, "便「Z9」"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const processsupport::Ran r = s.record(c.args);
    EXPECT_TRUE(r.exitedWith(c.code)) << r.describe().toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(QString::fromUtf8(c.says))) << r.describe().toStdString();
    EXPECT_FALSE(QFileInfo::exists(s.work + "/a.mp4"));
    EXPECT_FALSE(QFileInfo::exists(s.work + "/a.csv"));
  }
}

TEST(RecordRide, AFileThatIsThereIsReplacedOnlyWithForce) {
  Studio& s = studio();
  ASSERT_TRUE(writeFile(s.work + "/kept.mp4", "an earlier video"));
  const processsupport::Ran refused = s.record({"--record", "kept.mp4", "--ride", "20", "--trip", "S1"});
  EXPECT_TRUE(refused.exitedWith(1)) << refused.describe().toStdString();
  EXPECT_TRUE(QString::fromLocal8Bit(refused.err).contains(QStringLiteral("--force"))) << refused.describe().toStdString();
  QFile kept(s.work + "/kept.mp4");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("an earlier video"));
  kept.close();

  const processsupport::Ran forced =
      s.record({"--record", "kept.mp4", "--ride", "20", "--trip", "S1", "--force", "--part", "panel+console"});
  ASSERT_TRUE(forced.exitedWith(0)) << forced.describe().toStdString();
  const QJsonArray streams = probe(s.work + "/kept.mp4")["streams"].toArray();
  ASSERT_EQ(streams.size(), 2);
  EXPECT_GT(streams[0]["width"].toInt(), PanelLayout::ClientSize().width()) << "the console beside the panel";
  EXPECT_FALSE(QFileInfo::exists(s.work + "/.kept.mp4.part"));
}

TEST(RecordRide, TheLosslessChoiceIsPngAndFlacInMatroska) {
  Studio& s = studio();
  const processsupport::Ran r = s.record({"--record", "edit.mkv", "--lossless", "--ride", "20", "--trip", "S1"});
  ASSERT_TRUE(r.exitedWith(0)) << r.describe().toStdString();
  QStringList codecs;
  for (const QJsonValue st : probe(s.work + "/edit.mkv")["streams"].toArray()) codecs << st["codec_name"].toString();
  EXPECT_EQ(codecs, QStringList({"png", "flac"}));
}

TEST(RecordRide, AFullDiskStopsWithAMessageAndLeavesAPlayableFile) {
  Studio& s = studio();
  // 600 kB (in the shell's 512-byte blocks) and a write past it fails instead of a signal.
  const processsupport::Ran r =
      s.record({"--record", "full.mp4", "--ride", "20", "--trip", "R1"}, QStringLiteral("trap '' XFSZ; ulimit -f 1200"));
  EXPECT_TRUE(r.exitedWith(1)) << r.describe().toStdString();
  EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(QStringLiteral("録画を止めました"))) << r.describe().toStdString();
  const QJsonObject info = probe(s.work + "/full.mp4", {"-count_frames"});
  bool video = false;
  for (const QJsonValue st : info["streams"].toArray())
    if (st["codec_type"].toString() == "video") {
      video = true;
      EXPECT_GT(st["nb_read_frames"].toString().toInt(), 2 * kFps) << "what was written plays";
    }
  EXPECT_TRUE(video) << QJsonDocument(info).toJson().toStdString();
}
