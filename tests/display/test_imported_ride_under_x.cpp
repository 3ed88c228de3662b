// A real feed's trip ridden by itself, as a kiosk boots into it: the route imported from the
// GTFS-JP sample feed with the hy3csv tool (fare data, tape and timetable from the feed's
// stop_times), then the real program on a private Xvfb started with --ride at x60 and
// --quit-at-end. At every step the log records, the panel is read back from the X server's frame
// buffer: the fare cells by their lit segments and the strip by its dots, and both must be
// those of the stop the log names, with the route's fares; the steps must be the timetable's,
// each within a second of its due time.
#include "XDisplay.h"

#include "app/Program.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/DegitFace.h"
#include "controls/DegitModel.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/PanelLayout.h"
#include "route/DataIo.h"
#include "support/ApiLib.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <cmath>
#include <map>

namespace {

const QString kFeed = QStringLiteral(K31_SOURCE_DIR "/data/gtfs/mlit-sample");
const QString kTrip = QStringLiteral("21000-0-平日（月～金）-001");  // zone fares, tickets 1-10

QString panelTitle() { return QStringLiteral("ファルネケーション - 型番:K31_000"); }

int Seconds(const QString& hms) {
  const QStringList p = hms.split(u':');
  if (p.size() != 3) return -1;
  return p[0].toInt() * 3600 + p[1].toInt() * 60 + p[2].toInt();
}

// When the board is due to show stop 2..n of the trip (index 0 is stop 2), from the row of the
// timetable: it leaves stop k at its departure; a run of stops that share a time is spread
// evenly up to the next later time, the first of the run keeping the given one.
std::vector<int> DueTimes(const QStringList& fields) {
  std::vector<int> dep, arr;
  for (int i = 3; i < fields.size(); ++i) {
    const QStringList ad = fields[i].split(u'-');
    arr.push_back(Seconds(ad.first()));
    dep.push_back(Seconds(ad.last()));
  }
  std::vector<int> due;
  const int leaving = int(dep.size()) - 1;  // the last stop is never left
  for (int i = 0; i < leaving;) {
    int j = i;
    while (j + 1 < leaving && dep[size_t(j + 1)] == dep[size_t(i)]) ++j;
    const int next = j + 1 < leaving ? dep[size_t(j + 1)] : arr.back();
    const int run = j - i + 1;
    for (int k = 0; k < run; ++k)
      due.push_back(dep[size_t(i)] + int(std::lround(double(k) * (next - dep[size_t(i)]) / run)));
    i = j + 1;
  }
  return due;
}

// The characters seven segments show, by their lit segments.
QChar CharOfSegments(uint8_t mask) {
  for (QChar c : QStringLiteral("0123456789- "))
    if (SegmentMask(c) == mask) return c;
  return u'?';
}

int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// A fare cell read off the screen: each digit position's seven segments sampled inside their
// shapes, lit where the pixel is nearer the lit colour than the unlit one.
QString ReadCell(const QImage& screen, QPoint at, const M_Degit& cell) {
  const QSize size = DegitFacePixelSize(cell.Keta(), cell.DegitSize());
  const double advance = double(size.width()) / cell.Keta();
  const QRgb lit = ApiLib::ColorFromBgr(cell.DegitForeColor()).rgb();
  const QRgb unlit = ApiLib::ColorFromBgr(cell.BaseForeColor()).rgb();
  QString text;
  for (int i = 0; i < cell.Keta(); ++i) {
    const QRectF box(i * advance, 0, advance, size.height());
    const auto shapes = SegmentShapes(box, cell.DegitStyle(), cell.bold());
    uint8_t mask = 0;
    for (int s = 0; s < 7; ++s) {
      QPointF c;
      for (const QPointF& p : shapes[size_t(s)]) c += p;
      c /= double(shapes[size_t(s)].size());
      const QPoint px = at + c.toPoint();
      if (!screen.rect().contains(px)) return QStringLiteral("(off the screen)");
      const QRgb v = screen.pixel(px);
      if (Distance(v, lit) < Distance(v, unlit)) mask |= uint8_t(1u << s);
    }
    text += CharOfSegments(mask);
  }
  return text;
}

// Where the strip shows a dot.
std::vector<bool> DotMask(const QImage& img, const QRect& r, QRgb fore) {
  std::vector<bool> m;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) m.push_back(img.rect().contains(x, y) && img.pixel(x, y) == fore);
  return m;
}

struct Reading {
  QStringList cells;  // 1..count, each as keta characters
  QString strip;      // the stop name whose dots the strip shows, empty when none
};

}  // namespace

TEST(ImportedRideUnderX, EveryStepOfARealTripShowsItsStopOnTimeInTheCellsAndTheStrip) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QDir w(work.path());
  for (const char* d : {"fb", "board", "home"}) w.mkpath(QString::fromLatin1(d));
  testsupport::XDisplay x(w.filePath(QStringLiteral("fb")));
  if (x.display().isEmpty()) GTEST_SKIP() << "no X display server could be started: " << x.whyNot().toStdString();
  const QString board = w.filePath(QStringLiteral("board"));
  const QString build = QCoreApplication::applicationDirPath();
  ASSERT_TRUE(QFile::copy(build + QStringLiteral("/K31_000"), board + QStringLiteral("/K31_000")));

  // The import, as a user runs it: the trip's first nine stops (the whole trip takes the same
  // path, only longer, with every announcement waited out).
  {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(build + QStringLiteral("/hy3csv"), {QStringLiteral("gtfs"), kFeed, QStringLiteral("--trip"), kTrip,
                                                    QStringLiteral("--stops"), QStringLiteral("1-9"), QStringLiteral("--route-no"), QStringLiteral("57"),
                                                    QStringLiteral("--out"), board});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
  }
  QFile fareFile(board + QStringLiteral("/57.hy3"));
  ASSERT_TRUE(fareFile.open(QIODevice::ReadOnly));
  const DataIo::DecodedFareData fares = DataIo::DecodeFareData(fareFile.readAll());
  ASSERT_EQ(fares.records.size(), 9u);
  const int stops = int(fares.records.size());
  int tickets = 0;
  for (const DataIo::StopRecord& r : fares.records) tickets = std::max<int>(tickets, r.SeiriNum);
  ASSERT_GE(tickets, 2) << "the trip should have fares by zone";
  QFile timesFile(board + QStringLiteral("/57.times.csv"));
  ASSERT_TRUE(timesFile.open(QIODevice::ReadOnly));
  const QStringList rows = QString::fromUtf8(timesFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
  QStringList tripRow;
  for (const QString& r : rows)
    if (r.startsWith(kTrip + u',')) tripRow = r.split(u',');
  ASSERT_EQ(tripRow.size(), 3 + stops) << "the trip's times from the feed";
  const std::vector<int> due = DueTimes(tripRow);

  // What the fresh board's panel looks like, from a panel of the same build: the cells' look and
  // the strip drawn for each stop name.
  testsupport::Stubs stubs;
  testsupport::LampTestClock lampClock;
  Program local(&lampClock.clock);
  Form1& panel = local.panel();
  ChimeiCtl_A& strip = *panel.ChimeiCtl();
  const QRgb stripFore = ApiLib::ColorFromBgr(strip.ForeColor()).rgb();
  const QRect stripRect(QPoint(0, 0), PanelLayout::StripRect().size());
  std::map<QString, std::vector<bool>> stripOf;
  for (const DataIo::StopRecord& r : fares.records) {
    strip.SetChimei(r.Chimei);
    stripOf[r.Chimei] = DotMask(strip.face(), stripRect, stripFore);
  }
  auto expectedCell = [&](int position, int cell) {
    const M_Degit& d = *panel.Degit(cell);
    const QString shown = DegitShownText(DegitValue(int(fares.records[size_t(position - 1)].Col[size_t(cell)])),
                                         d.ZeroMode(), d.FillZero(), d.Shift(), d.Keta());
    return shown.rightJustified(d.Keta(), u' ');
  };

  // The board, started into the ride. Its voice at its fastest: the ride waits out every
  // announcement, and the test need not wait longer than it must.
  ASSERT_TRUE(QDir().mkpath(w.filePath(QStringLiteral("home/.config/K31"))));
  {
    QFile voice(w.filePath(QStringLiteral("home/.config/K31/voice.ini")));
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
    voice.write("[voice]\nspeed=200\n");
  }
  QProcess k31;
  QProcessEnvironment env = x.environment();
  env.insert(QStringLiteral("HOME"), w.filePath(QStringLiteral("home")));
  env.remove(QStringLiteral("XDG_CONFIG_HOME"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), w.path());
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  // In a sanitizer build the window system's libraries keep memory to the end of the program;
  // that is not the board's, and it would turn the clean end of the ride into exit status 1.
  const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
  k31.setProcessEnvironment(env);
  k31.setWorkingDirectory(board);
  k31.setProcessChannelMode(QProcess::MergedChannels);
  const QString logPath = board + QStringLiteral("/ride.csv");
  k31.start(board + QStringLiteral("/K31_000"),
            {QStringLiteral("--ride"), QStringLiteral("57"), QStringLiteral("--speed"), QStringLiteral("60"),
             QStringLiteral("--quit-at-end"), QStringLiteral("--ride-log"), logPath});
  struct Kill {
    QProcess& p;
    ~Kill() {
      p.kill();
      p.waitForFinished(5000);
    }
  } kill{k31};
  const QString panelId = x.waitForWindow(panelTitle());
  ASSERT_FALSE(panelId.isEmpty()) << k31.readAll().toStdString();
  static const QRegularExpression posRe(QStringLiteral("Position: (-?\\d+),(-?\\d+)"));
  const auto pos = posRe.match(x.xdotool({QStringLiteral("getwindowgeometry"), panelId}));
  ASSERT_TRUE(pos.hasMatch());
  const QPoint origin(pos.captured(1).toInt(), pos.captured(2).toInt());

  auto read = [&](const QImage& screen) {
    Reading r;
    for (int c = 1; c <= tickets; ++c)
      r.cells << ReadCell(screen, origin + PanelLayout::CellRect(c).topLeft(), *panel.Degit(c));
    const std::vector<bool> dots = DotMask(screen, stripRect.translated(origin + PanelLayout::StripRect().topLeft()), stripFore);
    for (const auto& [name, mask] : stripOf)
      if (mask == dots) r.strip = name;
    return r;
  };
  auto logLines = [&] {
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly)) return QStringList();
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty()) lines.removeLast();  // what follows the last line end is not whole yet
    return lines;
  };

  // Each step as the log records it, and the panel read until it shows that step's stop (or the
  // next step comes).
  std::vector<Reading> seen;
  QStringList lines;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 150000) {
    const bool running = k31.state() != QProcess::NotRunning;
    lines = logLines();
    while (int(seen.size()) < lines.size() - 1) {
      const int at = int(seen.size()) + 1;
      const int position = lines[at].split(u',').value(2).toInt();
      Reading r;
      QElapsedTimer look;
      look.start();
      do {
        r = read(x.screen());
        bool same = position >= 1 && position <= stops && r.strip == fares.records[size_t(position - 1)].Chimei;
        for (int c = 1; same && c <= tickets; ++c) same = r.cells[c - 1] == expectedCell(position, c);
        if (same || logLines().size() > lines.size()) break;
        QThread::msleep(15);
      } while (look.elapsed() < 1500 && running);
      seen.push_back(r);
    }
    if (!running) break;
    k31.waitForFinished(20);
  }
  ASSERT_EQ(k31.state(), QProcess::NotRunning) << "the ride did not end the program";
  EXPECT_EQ(k31.exitCode(), 0) << k31.readAll().toStdString();
  lines = logLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines[0], QStringLiteral("ride_time,wall_time,position,stop,announcement"));
  ASSERT_EQ(lines.size(), stops) << "one step a stop:\n" << lines.join(u'\n').toStdString();

  int last = -1;
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList f = lines[i].split(u',');
    SCOPED_TRACE(lines[i].toStdString());
    ASSERT_EQ(f.size(), 5);
    const int position = f[2].toInt();
    EXPECT_EQ(position, i + 1) << "in order, each stop once";
    const int ride = Seconds(f[0]);
    EXPECT_LE(std::abs(ride - due[size_t(i - 1)]), 1) << "due at " << due[size_t(i - 1)];
    EXPECT_GT(ride, last) << "two steps in one second";
    last = ride;
    EXPECT_EQ(f[3], fares.records[size_t(position - 1)].Chimei);
    EXPECT_TRUE(f[4].startsWith(QStringLiteral("次は、"))) << "the stop's announcement";
    // The screen at that step.
    const Reading& r = seen[size_t(i - 1)];
    EXPECT_EQ(r.strip.toStdString(), f[3].toStdString()) << "the strip shows another stop";
    for (int c = 1; c <= tickets; ++c)
      EXPECT_EQ(r.cells.value(c - 1).toStdString(), expectedCell(position, c).toStdString()) << "cell " << c;
  }
  EXPECT_TRUE(lines.last().contains(QStringLiteral("終点")));
}
