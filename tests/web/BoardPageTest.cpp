// The view page in a real browser (Debian's Chromium, headless): it connects to the board,
// draws the fifty cells from the board's own segment shapes, and lights exactly the cells the
// desktop panel lights, stop after stop.
#include "app/BoardFixture.h"
#include "controls/M_Degit.h"
#include "panel/PanelLayout.h"
#include "web/WebService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

using boardtest::BoardTest;

// A screenshot of `url` as Chromium draws it, with the board's event loop running meanwhile.
QImage browserShot(const QString& url, QSize window, QString* why) {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty()) {
    *why = QStringLiteral("chromium is not installed (setup.sh installs it)");
    return {};
  }
  QTemporaryDir profile;
  const QString shot = profile.filePath(QStringLiteral("shot.png"));
  QStringList args = {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                      QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                      QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                      QStringLiteral("--hide-scrollbars"),
                      QStringLiteral("--user-data-dir=") + profile.filePath(QStringLiteral("profile")),
                      QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
                      QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--screenshot=") + shot, url};
  // Chromium will not start as root with its sandbox; our users are not root.
  if (geteuid() == 0) args.prepend(QStringLiteral("--no-sandbox"));
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  // Chromium keeps its crash reports' settings under the home whatever the profile: a home of
  // its own, so the tests' shared one stays as it was.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), profile.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
  p.setProcessEnvironment(env);
  p.start(chromium, args);
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(5000);
    *why = QStringLiteral("chromium did not finish");
    return {};
  }
  QImage image(shot);
  if (image.isNull()) *why = QStringLiteral("no screenshot: ") + QString::fromLocal8Bit(p.readAll().right(2000));
  return image;
}

// Pixels of a cell in the lit colour (within a small tolerance).
int litIn(const QImage& image, const QRect& cell, const QColor& lit) {
  int n = 0;
  for (int y = cell.top(); y <= cell.bottom() && y < image.height(); ++y)
    for (int x = cell.left(); x <= cell.right() && x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - lit.red()) < 24 && std::abs(c.green() - lit.green()) < 24 &&
          std::abs(c.blue() - lit.blue()) < 24)
        ++n;
    }
  return n;
}

TEST_F(BoardTest, TheViewPageLightsTheCellsThePanelLightsAtEveryStop) {
  QString why;
  ASSERT_TRUE(program->StartServer(QStringLiteral("127.0.0.1"), 0, &why)) << why.toStdString();
  setRoute12();
  const QColor lit = ApiLib::ColorFromBgr(program->settings().degitColor.DegitForeColor);
  const QString url = QStringLiteral("http://127.0.0.1:%1/board").arg(program->server()->port());
  for (int stop = 1; stop <= 4; ++stop) {
    SCOPED_TRACE(stop);
    // A busy machine may take the screenshot before the page has its state: look again.
    QImage page;
    for (int attempt = 0; attempt < 4; ++attempt) {
      page = browserShot(url, PanelLayout::ClientSize(), &why);
      if (page.isNull() && why.startsWith(QStringLiteral("chromium is not installed"))) GTEST_SKIP() << why.toStdString();
      ASSERT_FALSE(page.isNull()) << why.toStdString();
      bool same = true;
      for (int n = 1; n <= PanelLayout::CellCount && same; ++n)
        same = (litIn(page, PanelLayout::CellRect(n), lit) > 0) == !panel().Degit(n)->shownText().trimmed().isEmpty();
      if (same) break;
    }
    int litCells = 0;
    for (int n = 1; n <= PanelLayout::CellCount; ++n) {
      const bool shown = !panel().Degit(n)->shownText().trimmed().isEmpty();
      const int onPage = litIn(page, PanelLayout::CellRect(n), lit);
      EXPECT_EQ(onPage > 0, shown) << "cell " << n << " shows \"" << panel().Degit(n)->shownText().toStdString()
                                   << "\", the page lit " << onPage << " pixels";
      if (shown) ++litCells;
    }
    EXPECT_GE(litCells, stop);  // route 12 from section 1: stop k has k fares
    program->ride().stepForward();
  }
}

}  // namespace
