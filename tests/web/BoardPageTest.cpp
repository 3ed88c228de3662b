// The view page in a real browser (Debian's Chromium, headless, over its DevTools protocol): at
// zoom 1 its screenshot is the panel's own picture cell for cell and dot for dot; stop after
// stop of a route its cells and strip read the same as the panel's; its options crop, zoom
// crisply and leave the background transparent; and its roll is the panel's roll.
#include "app/BoardFixture.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/PanelFace.h"
#include "panel/PanelLayout.h"
#include "web/WebService.h"
#include "web/BoardDescription.h"
#include "web/HeadlessChromium.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using boardtest::BoardTest;
using webtest::HeadlessChromium;

bool near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// What a picture of the board shows, read back the way a person reads the board: for each cell
// the segments lit in each digit, and the strip's inside as lit and dark pixels.
struct Reading {
  std::vector<int> segments;  // cell-major, digit after digit: a mask a digit
  QImage strip;               // the frame's inside, white where lit
  bool operator==(const Reading&) const = default;
};

class BoardReader {
public:
  BoardReader(const QJsonObject& board, const QJsonObject& dots, const QColor& lit, const QColor& stripFore)
      : board_(board), dots_(dots), lit_(lit), stripFore_(stripFore) {}

  // `origin` is where the 1x board's (0, 0) lies in `image`, `zoom` its factor.
  Reading read(const QImage& image, double zoom = 1, QPoint origin = {}) const {
    Reading r;
    const int keta = board_.value(QStringLiteral("keta")).toInt();
    const QJsonArray shapes = board_.value(QStringLiteral("segments")).toArray();
    for (const QJsonValue& cell : board_.value(QStringLiteral("cells")).toArray()) {
      const QJsonArray c = cell.toArray();
      const double advance = c[2].toDouble() / keta;
      for (int k = 0; k < keta; ++k) {
        int mask = 0;
        for (int s = 0; s < shapes.size(); ++s) {
          QPointF centre;
          const QJsonArray points = shapes[s].toArray();
          for (const QJsonValue& p : points) centre += QPointF(p.toArray()[0].toDouble(), p.toArray()[1].toDouble());
          centre /= double(points.size());
          const QPoint at = origin + QPoint(int(std::floor((c[0].toDouble() + k * advance + centre.x()) * zoom)),
                                            int(std::floor((c[1].toDouble() + centre.y()) * zoom)));
          if (image.rect().contains(at) && near(image.pixelColor(at), lit_, 40)) mask |= 1 << s;
        }
        r.segments.push_back(mask);
      }
    }
    const QRect inner = stripInner(zoom).translated(origin);
    r.strip = QImage(inner.size(), QImage::Format_Mono);
    r.strip.fill(0);
    for (int y = 0; y < inner.height(); ++y)
      for (int x = 0; x < inner.width(); ++x) {
        const QPoint at = inner.topLeft() + QPoint(x, y);
        if (image.rect().contains(at) && near(image.pixelColor(at), stripFore_, 40)) r.strip.setPixel(x, y, 1);
      }
    return r;
  }

  QRect stripInner(double zoom = 1) const {
    const QJsonArray s = board_.value(QStringLiteral("strip")).toArray();
    const QJsonArray frame = dots_.value(QStringLiteral("frame")).toArray();
    const int b = int(std::lround(dots_.value(QStringLiteral("border")).toInt() * zoom));
    const QRect outer(int(std::lround(s[0].toInt() * zoom)), int(std::lround(s[1].toInt() * zoom)),
                      int(std::lround(std::min(frame[0].toInt(), s[2].toInt()) * zoom)),
                      int(std::lround(std::min(frame[1].toInt(), s[3].toInt()) * zoom)));
    return outer.adjusted(b, b, -b, -b);
  }

private:
  QJsonObject board_, dots_;
  QColor lit_, stripFore_;
};

std::string describe(const Reading& a, const Reading& b) {
  for (size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i)
    if (a.segments[i] != b.segments[i])
      return "cell " + std::to_string(i / 4 + 1) + " digit " + std::to_string(i % 4 + 1) + ": segments " +
             std::to_string(a.segments[i]) + " against " + std::to_string(b.segments[i]);
  int differ = 0;
  for (int y = 0; y < std::min(a.strip.height(), b.strip.height()); ++y)
    for (int x = 0; x < std::min(a.strip.width(), b.strip.width()); ++x)
      differ += a.strip.pixelIndex(x, y) != b.strip.pixelIndex(x, y);
  return "the strip differs in " + std::to_string(differ) + " pixels";
}

struct BoardPageTest : BoardTest {
  HeadlessChromium browser;
  QString session;
  qint64 paintedSeq = -1;
  QString paintedFace;
  int paints = 0;

  // Starts the server and the browser; false (the test skipped) without a chromium.
  bool startBoth() {
    QString why;
    EXPECT_TRUE(program->StartServer(QStringLiteral("127.0.0.1"), 0, &why)) << why.toStdString();
    bool missing = false;
    if (!browser.start(&why, &missing)) {
      if (missing) return false;
      ADD_FAILURE() << why.toStdString();
      return false;
    }
    return true;
  }
  QString url(const QString& query = {}) const {
    return QStringLiteral("http://127.0.0.1:%1/board%2").arg(program->server()->port()).arg(query);
  }
  void open(const QString& query = {}, QSize size = PanelLayout::ClientSize()) {
    session = browser.openPage(url(query), size, [this](const QJsonObject& p) {
      paintedSeq = qint64(p.value(QStringLiteral("seq")).toDouble());
      paintedFace = p.value(QStringLiteral("face")).toString();
      ++paints;
    });
    ASSERT_FALSE(session.isEmpty());
  }
  // Waits until the page has painted the board's present state with its face loaded.
  void settle(bool withFace = true) {
    const QString face = QString::number(panel().picture().cacheKey());
    int seen = -1;
    // Settled: the face is the panel's and no new state came for a moment.
    const bool ok = HeadlessChromium::waitFor([&] {
      if (paints == 0 || (withFace && paintedFace != face)) return false;
      if (seen == paints) return true;
      seen = paints;
      HeadlessChromium::waitFor([] { return false; }, 60);
      return false;
    }, 10000);
    ASSERT_TRUE(ok) << "the page did not paint (" << paints << " paints, face " << paintedFace.toStdString() << ")";
  }
  QImage panelPicture() { return panel().grabFace().convertToFormat(QImage::Format_RGB32); }
  BoardReader reader() {
    const ChimeiCtl_A& c = *panel().ChimeiCtl();
    return BoardReader(web::DescribeBoard(program->settings()), web::StripDots(c.strip()),
                       ApiLib::ColorFromBgr(panel().Degit(1)->DegitForeColor()), ApiLib::ColorFromBgr(c.ForeColor()));
  }
};

// The share of pixels outside the labels (which the page does not draw) that differ.
double differingShare(const QImage& page, const QImage& panel, int tolerance) {
  QRegion labels;
  for (int n = 1; n <= PanelLayout::CellCount; ++n) labels += PanelLayout::LabelRect(n);
  int differ = 0, total = 0;
  for (int y = 0; y < panel.height(); ++y)
    for (int x = 0; x < panel.width(); ++x) {
      if (labels.contains(QPoint(x, y))) continue;
      ++total;
      differ += !near(page.pixelColor(x, y), panel.pixelColor(x, y), tolerance);
    }
  return double(differ) / std::max(1, total);
}

TEST_F(BoardPageTest, AtZoomOneThePageIsThePanelsOwnPicture) {
  if (!startBoth()) GTEST_SKIP() << "chromium is not installed";
  struct Case {
    const char* name;
    std::function<void(BoardPageTest&)> set;
  };
  const Case cases[] = {
      {"a fresh board", [](BoardPageTest&) {}},
      {"route 12, third stop", [](BoardPageTest& t) {
         t.setRoute12();
         t.program->ride().stepForward();
         t.program->ride().stepForward();
       }},
      {"backlight ON1", [](BoardPageTest& t) { t.program->ride().setBacklight(1); }},
      {"backlight ON2", [](BoardPageTest& t) { t.program->ride().setBacklight(2); }},
      {"display cleared", [](BoardPageTest& t) { t.program->ride().setDisplayCleared(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*this);
    paints = 0;
    open();
    settle();
    const QImage page = browser.screenshot(session).convertToFormat(QImage::Format_RGB32);
    const QImage own = panelPicture();
    ASSERT_EQ(page.size(), own.size());
    const BoardReader r = reader();
    const Reading onPage = r.read(page), onPanel = r.read(own);
    EXPECT_EQ(onPage, onPanel) << describe(onPage, onPanel);
    // Colours within a small tolerance everywhere: cells, strip and face alike (polygon edges
    // are anti-aliased by both, a little differently).
    EXPECT_LT(differingShare(page, own, 24), 0.02);
    browser.call(QStringLiteral("Page.close"), {}, session);
  }
}

TEST_F(BoardPageTest, OverThreeHundredStepsThePageReadsAsThePanel) {
  if (!startBoth()) GTEST_SKIP() << "chromium is not installed";
  setRoute12();
  open();
  settle();
  const BoardReader r = reader();
  bool forward = true;
  int changes = 0;
  Reading before;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    // Back and forth over the route: at its ends the direction turns.
    if (!program->ride().can(forward ? RideCommand::StepForward : RideCommand::StepBack)) forward = !forward;
    SCOPED_TRACE(forward ? "forward" : "back");
    const int painted = paints;
    const RideAnswer a = forward ? program->ride().stepForward() : program->ride().stepBack();
    ASSERT_TRUE(a) << a.why.toStdString();
    ASSERT_TRUE(HeadlessChromium::waitFor([&] { return paints > painted; }, 5000)) << "no paint after the step";
    const Reading onPanel = r.read(panelPicture());
    // The page confirmed a paint; a step the board sent in two messages is in the next one.
    Reading onPage = r.read(browser.screenshot(session).convertToFormat(QImage::Format_RGB32));
    for (int again = 0; again < 3 && !(onPage == onPanel); ++again) {
      const int now = paints;
      HeadlessChromium::waitFor([&] { return paints > now; }, 300);
      onPage = r.read(browser.screenshot(session).convertToFormat(QImage::Format_RGB32));
    }
    ASSERT_EQ(onPage, onPanel) << describe(onPage, onPanel);
    changes += !(onPanel == before);
    before = onPanel;
  }
  EXPECT_GT(changes, 250);  // the route really moved: nearly every step shows something new
}

TEST_F(BoardPageTest, TheOptionsCropZoomCrisplyAndLeaveTheBackgroundOut) {
  if (!startBoth()) GTEST_SKIP() << "chromium is not installed";
  setRoute12();
  program->ride().stepForward();
  const BoardReader r = reader();
  const Reading own = r.read(panelPicture());
  const QRect strip = PanelLayout::StripRect();
  QRect cells;
  for (int n = 1; n <= PanelLayout::CellCount; ++n) cells |= PanelLayout::CellRect(n);

  {
    SCOPED_TRACE("part=strip: the strip alone, at the page's top left");
    open(QStringLiteral("?part=strip"));
    settle(false);
    const QImage page = browser.screenshot(session).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(r.read(page, 1, -strip.topLeft()).strip, own.strip);
    EXPECT_EQ(page.pixelColor(strip.width() + 2, 2), QColor(Qt::black));  // the page, past the strip
  }
  {
    SCOPED_TRACE("part=cells: the cells alone, from the first one's corner");
    open(QStringLiteral("?part=cells"));
    settle(false);
    const QImage page = browser.screenshot(session).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(r.read(page, 1, -cells.topLeft()).segments, own.segments);
  }
  {
    SCOPED_TRACE("zoom=2.5: the same board, every strip pixel pure and the face drawn at the size");
    const double z = 2.5;
    open(QStringLiteral("?zoom=2.5"), PanelLayout::ScaledSize(PanelLayout::ClientSize(), z));
    settle();
    const QImage page = browser.screenshot(session).convertToFormat(QImage::Format_RGB32);
    const Reading big = r.read(page, z);
    EXPECT_EQ(big.segments, own.segments);
    // Each lit pixel of the 1x strip is a 3 x 3 square at its place; nothing in between blends.
    const QRect inner = r.stripInner(z);
    const QColor back = ApiLib::ColorFromBgr(panel().ChimeiCtl()->BackColor());
    const QColor fore = ApiLib::ColorFromBgr(panel().ChimeiCtl()->ForeColor());
    int blended = 0, lit = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
      for (int x = inner.left(); x <= inner.right(); ++x) {
        const QColor c = page.pixelColor(x, y);
        blended += !near(c, back, 2) && !near(c, fore, 2);
        lit += near(c, fore, 2);
      }
    EXPECT_EQ(blended, 0);
    int ownLit = 0;
    for (int y = 0; y < own.strip.height(); ++y)
      for (int x = 0; x < own.strip.width(); ++x) ownLit += own.strip.pixelIndex(x, y);
    EXPECT_EQ(lit, ownLit * 9);
    // The face is the built-in one drawn anew at 2.5, not a 1x picture stretched.
    const QImage face = BuiltinPanelFace(z, 0).convertToFormat(QImage::Format_RGB32);
    const QPoint corner(8, 8);  // on the face, off every cell, label and the strip
    EXPECT_TRUE(near(page.pixelColor(corner), face.pixelColor(corner), 8));
    int same = 0, looked = 0;
    for (int y = 0; y < face.height(); y += 3)
      for (int x = 0; x < face.width(); x += 3) {
        const QPoint p(x, y);
        bool onPart = inner.adjusted(-8, -8, 8, 8).contains(p);
        for (int n = 1; n <= PanelLayout::CellCount && !onPart; ++n)
          onPart = PanelLayout::Zoomed(PanelLayout::CellRect(n) | PanelLayout::LabelRect(n), z).contains(p);
        if (onPart) continue;
        ++looked;
        same += near(page.pixelColor(p), face.pixelColor(p), 8);
      }
    EXPECT_GT(double(same) / looked, 0.98);
  }
  {
    SCOPED_TRACE("bg=transparent: no face and no page colour, the cells opaque");
    open(QStringLiteral("?bg=transparent"));
    browser.call(QStringLiteral("Emulation.setDefaultBackgroundColorOverride"),
                 {{QStringLiteral("color"), QJsonObject{{QStringLiteral("r"), 0}, {QStringLiteral("g"), 0},
                                                        {QStringLiteral("b"), 0}, {QStringLiteral("a"), 0}}}},
                 session);
    settle(false);
    const QImage page = browser.screenshot(session).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(page.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(page.pixel(PanelLayout::CellRect(1).center())), 255);
    EXPECT_EQ(r.read(page.convertToFormat(QImage::Format_RGB32)).segments, own.segments);
  }
}

// The page's roll against the panel's strip on a clock the test moves: from a start and from a
// state taken in the middle of a run, at speeds that move one dot and several a frame.
TEST_F(BoardPageTest, ThePageRollsTheStripAsThePanelDoes) {
  if (!startBoth()) GTEST_SKIP() << "chromium is not installed";
  open();
  settle(false);
  struct Case {
    const char* name;
    int16_t speed;
    int32_t wait;
    int64_t takenAt;  // ms after the name was set that the view is told where the roll stands
  };
  const Case cases[] = {
      {"speed 5 from the start", 5, 1500, 0},
      {"speed 5 mid-run", 5, 1500, 2345},
      {"speed 12, no pause", 12, 0, 777},
      {"speed 1 in the pause", 1, 1000, 400},
      {"speed 0 rolls at 1", 0, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedClock clock;
    ChimeiCtl_A strip;
    strip.setClock(clock);
    strip.setSpeed(c.speed);
    strip.setScrollStartWait(c.wait);
    strip.SetChimei(QStringLiteral("県立中央病院前北口バスターミナル"));
    ASSERT_TRUE(strip.scrolling());
    clock.advance(c.takenAt);
    const QJsonValue roll = web::StripRoll(strip.strip(), strip.msSinceFrame(), ChimeiCtl_A::DotsPerStep(strip.Speed()));
    const QString rollText = QString::fromUtf8(QJsonDocument(roll.toObject()).toJson(QJsonDocument::Compact));
    int64_t since = 0;
    for (int64_t later : {0, 1, 16, 250, 1499, 1500, 1517, 3000, 9000, 20000, 45000}) {
      clock.advance(later - since);
      since = later;
      const int panelDots = -strip.shownTop() / ChimeiScroll::DotPitch;
      const int pageDots = browser.evaluate(session, QStringLiteral("k31RollShown(%1, %1.at + %2 * %1.passesPerMs)")
                                                         .arg(rollText).arg(double(since))).toInt(-1);
      EXPECT_EQ(pageDots, panelDots) << "after " << since << " ms";
    }
  }

  // And on the page's screen: past the pause the dots show moved up by whole dots, each row of
  // the strip where the roll puts it. A screenshot takes time on a busy machine, so the roll may
  // move a dot or two while it is taken: the picture must be the name at one of the whole-dot
  // places the roll stood at during it.
  panel().setScroll(1, 200);
  panel().showChimei(QStringLiteral("県立中央病院前北口バスターミナル"));
  program->server()->refresh();
  const ChimeiStrip& own = panel().ChimeiCtl()->strip();
  const BoardReader r = reader();
  const QRect inner = r.stripInner();
  auto wrongAt = [&](const QImage& onPage, int dots) {
    const int shift = dots * ChimeiScroll::DotPitch;
    int wrong = 0;
    for (int y = 0; y < inner.height(); ++y)
      for (int x = 0; x < inner.width(); ++x) {
        const bool lit = y + shift < own.stripImage().height() &&
                         own.stripImage().pixelColor(x, y + shift) != ApiLib::ColorFromBgr(own.BackColor());
        wrong += lit != (onPage.pixelIndex(x, y) == 1);
      }
    return wrong;
  };
  bool seen = false;
  for (int attempt = 0; attempt < 40 && !seen; ++attempt) {
    HeadlessChromium::waitFor([] { return false; }, 30);
    const int before = browser.evaluate(session, QStringLiteral("k31Shown()")).toInt(-1);
    const QImage page = browser.screenshot(session).convertToFormat(QImage::Format_RGB32);
    const int after = browser.evaluate(session, QStringLiteral("k31Shown()")).toInt(-1);
    if (before <= 0 || after < before || after - before > 3) continue;
    seen = true;
    const QImage onPage = r.read(page).strip;
    int fewest = std::numeric_limits<int>::max();
    for (int dots = before; dots <= after; ++dots) fewest = std::min(fewest, wrongAt(onPage, dots));
    EXPECT_EQ(fewest, 0) << "moved " << before << " to " << after << " dots while the screenshot was taken";
  }
  EXPECT_TRUE(seen) << "the page's strip never showed past its pause in a screenshot";
}

}  // namespace
