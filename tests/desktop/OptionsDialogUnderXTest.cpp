// The options dialog's ticket page as a user sees it on a real X server: the program started
// under each display scale and font resolution, the page opened from the console over the
// accessibility bus, and the wrapped date note looked at in a picture taken from the server.
#include "DesktopRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

struct Desk {
  double scale;   // QT_SCALE_FACTOR
  int dpi;        // QT_FONT_DPI
  const char* style;  // QT_STYLE_OVERRIDE, or "" for the default
  bool windowManager;
};

void PrintTo(const Desk& d, std::ostream* os) {
  *os << "scale " << d.scale << ", " << d.dpi << " dpi" << (*d.style ? ", style " : "") << d.style
      << (d.windowManager ? ", under a window manager" : "");
}

std::string Name(const ::testing::TestParamInfo<Desk>& info) {
  const Desk& d = info.param;
  std::string n = "Scale" + std::to_string(int(std::lround(d.scale * 100))) + "Dpi" + std::to_string(d.dpi);
  if (*d.style) n += std::string("Style_") + d.style;
  if (d.windowManager) n += "UnderWindowManager";
  return n;
}

QRect RectOf(const QJsonObject& places, const char* key) {
  const QJsonArray a = places.value(QLatin1String(key)).toArray();
  return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
}

// The bus gives places in the program's own (device-independent) pixels; the picture has the
// server's. Inner rounding, so that only what surely lies inside is looked at.
QRect OnScreen(const QRect& r, double ratio) {
  const int left = int(std::ceil(r.left() * ratio)), top = int(std::ceil(r.top() * ratio));
  const int right = int(std::floor((r.right() + 1) * ratio)) - 1;
  const int bottom = int(std::floor((r.bottom() + 1) * ratio)) - 1;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

struct Band {
  int top, bottom;
};

// Rows of text in the area: runs of rows that hold a dark pixel.
QList<Band> InkBands(const QImage& img, const QRect& area) {
  QList<Band> bands;
  bool in = false;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    bool ink = false;
    for (int x = area.left(); x <= area.right() && !ink; ++x) ink = qGray(img.pixel(x, y)) < 110;
    if (ink && !in) bands.append({y, y});
    if (ink) bands.last().bottom = y;
    in = ink;
  }
  return bands;
}

class TicketPageUnderX : public ::testing::TestWithParam<Desk> {};

// Every line of the wrapped note lies wholly inside the part of the page that shows: nothing
// of the page, its frame, the dialog or the row below cuts into it.
TEST_P(TicketPageUnderX, TheWrappedDateNoteShowsEveryLineWhole) {
  const Desk& d = GetParam();
  if (!QFileInfo(desktoptest::ProgramPath()).isExecutable()) FAIL() << "the program is not built beside the tests";
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  QStringList extra{QStringLiteral("--env"), QStringLiteral("QT_SCALE_FACTOR=%1").arg(d.scale),
                    QStringLiteral("--env"), QStringLiteral("QT_FONT_DPI=%1").arg(d.dpi)};
  if (*d.style) extra << QStringLiteral("--env") << QStringLiteral("QT_STYLE_OVERRIDE=%1").arg(QLatin1String(d.style));
  if (d.windowManager) extra << QStringLiteral("--window-manager");
  const desktoptest::Outcome o =
      desktoptest::RunScenario(QStringLiteral("options_dialog.py"), QStringLiteral("ticket_note"),
                               QStringLiteral(K31_SOURCE_DIR "/data/sample"), work.path(), 120000, extra);
  if (o.status == desktoptest::kSkipped) GTEST_SKIP() << o.output.toStdString();
  ASSERT_EQ(o.status, 0) << o.output.toStdString();

  QFile f(work.filePath(QStringLiteral("places.json")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QJsonObject places = QJsonDocument::fromJson(f.readAll()).object();
  const QRect dialog = RectOf(places, "dialog"), host = RectOf(places, "host"), frame = RectOf(places, "frame");
  const QRect note = RectOf(places, "note"), above = RectOf(places, "above"), below = RectOf(places, "below");
  for (const QRect& r : {dialog, host, frame, note, above, below}) ASSERT_FALSE(r.isEmpty()) << o.output.toStdString();
  SCOPED_TRACE(QJsonDocument(places).toJson(QJsonDocument::Compact).toStdString());

  // Its place among its neighbours, as the program lays it out.
  EXPECT_TRUE(dialog.contains(host)) << "the page runs off the dialog";
  EXPECT_TRUE(host.contains(frame)) << "the date frame runs off the page";
  EXPECT_TRUE(frame.contains(note)) << "the note runs off its frame";
  EXPECT_LE(above.bottom(), note.top()) << "the row above covers the note";
  EXPECT_GE(below.top(), note.bottom()) << "the row below covers the note";

  // Its lines, as the server shows them.
  const QImage shot(work.filePath(QStringLiteral("screen.png")));
  ASSERT_FALSE(shot.isNull());
  const double ratio = d.scale * d.dpi / 96.0;
  QRect shown = note.intersected(frame).intersected(host).intersected(dialog);
  shown.setBottom(std::min(shown.bottom(), below.top() - 1));
  const QRect area = OnScreen(shown, ratio).intersected(shot.rect());
  ASSERT_FALSE(area.isEmpty());
  const QList<Band> bands = InkBands(shot, area);
  ASSERT_GE(bands.size(), 2) << "the note shows fewer than the two lines it wraps to";
  int tallest = 0;
  for (const Band& b : bands) tallest = std::max(tallest, b.bottom - b.top + 1);
  // The note is given just the height of its lines, so the glyphs of the first may touch its
  // top edge at a fractional scale; the descent keeps the last clear of the bottom. A line cut
  // by the page or by the row below shows as a band shorter than the others.
  EXPECT_LT(bands.last().bottom, area.bottom()) << "the last line is cut at the bottom";
  for (const Band& b : bands) EXPECT_GE(10 * (b.bottom - b.top + 1), 7 * tallest) << "a line shows only in part at " << b.top;
  // Nothing of the note is drawn below the place it is given.
  const QRect under = OnScreen(QRect(note.left(), note.bottom() + 1, note.width(), std::max(0, below.top() - note.bottom() - 1)), ratio);
  if (!under.isEmpty()) EXPECT_TRUE(InkBands(shot, under.intersected(shot.rect())).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Desks, TicketPageUnderX,
    ::testing::Values(Desk{1.0, 96, "", false}, Desk{1.0, 120, "", false}, Desk{1.0, 144, "", false},
                      Desk{1.25, 96, "", false}, Desk{1.25, 120, "", false}, Desk{1.25, 144, "", false},
                      Desk{1.5, 96, "", false}, Desk{1.5, 120, "", false}, Desk{1.5, 144, "", false},
                      Desk{2.0, 96, "", false}, Desk{2.0, 120, "", false}, Desk{2.0, 144, "", false},
                      Desk{1.25, 120, "windows", false}, Desk{1.5, 120, "windows", true}),
    Name);

}  // namespace
