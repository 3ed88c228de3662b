// The panel shown big: every part laid out and drawn at a whole zoom, the keys and the menu on
// the board's face, full screen centred on black, and dragging and double clicks at any zoom.
#include "app/Program.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/ChimeiFace.h"
#include "controls/DegitFace.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/PanelFace.h"
#include "panel/PanelLayout.h"
#include "panel/mdlK31_000.h"
#include "settings/DisplaySettings.h"
#include "TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The zoom is kept in the display settings file at every change: each test starts without one
// and leaves none behind.
struct NoDisplayFile {
  NoDisplayFile() { QFile::remove(DisplaySettings::FilePath()); }
  ~NoDisplayFile() { QFile::remove(DisplaySettings::FilePath()); }
};

struct PanelZoomTest : ::testing::Test {
  NoDisplayFile noDisplayFile;
  testsupport::Stubs stubs;
  testsupport::LampTestClock rideClock;
  Program program{&rideClock.clock};
  bool followed = (rideClock.follow(program.ride()), true);
  Form1& panel = program.panel();
  QScreen* big = testsupport::BigScreen();
  // On the big monitor every factor fits in a window.
  void SetUp() override {
    if (!big) GTEST_SKIP() << "needs the test runner's big offscreen monitor";
    program.Start();
    panel.moveToScreen(big);
    ASSERT_EQ(panel.boardScreen(), big);
  }

  // The panel's keys belong to the panel's window: it must be the active one, as when the user
  // clicks it.
  void activatePanel() {
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  }

  // What the window system sends on a right click; the press alone does not carry it here.
  QMenu* rightClick(QWidget* w, QPoint at) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }

  QAction* find(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
      if (a->menu())
        if (QAction* inner = find(a->menu(), text)) return inner;
    }
    return nullptr;
  }
};

QRect zoomed(const QRect& r, int z) { return QRect(r.topLeft() * z, r.size() * z); }

}  // namespace

TEST_F(PanelZoomTest, LaysOutEveryPartAtTheFactor) {
  for (int z : {3, 1, 2, 6}) {
    SCOPED_TRACE(z);
    panel.setZoom(z);
    ASSERT_EQ(panel.zoom(), z);
    EXPECT_EQ(panel.size(), QSize(710, 244) * z);
    for (int n : {1, 10, 27, 50}) {
      EXPECT_EQ(panel.Degit(n)->geometry(), zoomed(PanelLayout::CellRect(n), z)) << n;
      EXPECT_EQ(panel.Degit(n)->zoom(), z);
      EXPECT_EQ(panel.lblSeiriNum(n)->geometry(), zoomed(PanelLayout::LabelRect(n), z)) << n;
      EXPECT_EQ(panel.lblSeiriNum(n)->font().pixelSize(), 13 * z);
    }
    EXPECT_EQ(panel.ChimeiCtl()->geometry(), zoomed(PanelLayout::StripRect(), z));
    EXPECT_EQ(panel.ChimeiCtl()->zoom(), z);
  }
  panel.setZoom(3);
  EXPECT_EQ(panel.size(), QSize(2130, 732));
  // Out of range holds at the ends.
  panel.setZoom(9);
  EXPECT_EQ(panel.zoom(), 6);
  panel.setZoom(0);
  EXPECT_EQ(panel.zoom(), 1);
}

TEST_F(PanelZoomTest, PaintsTheZoomedFacesWhereThePartsAre) {
  panel.setZoom(3);
  panel.Degit(27)->setValue(480);
  panel.ChimeiCtl()->SetChimei(QStringLiteral("市役所前"));
  const QImage shot = panel.grabFace().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(2130, 732));
  const QRect cell = zoomed(PanelLayout::CellRect(27), 3);
  EXPECT_EQ(shot.copy(cell), panel.Degit(27)->face().convertToFormat(QImage::Format_RGB32));
  DegitFaceSpec look;
  look.shownText = QStringLiteral(" 480");
  look.zoom = 3;
  EXPECT_EQ(panel.Degit(27)->face(), RenderDegitFace(look));
  const QRect strip = zoomed(QRect(PanelLayout::StripRect().topLeft(), panel.ChimeiCtl()->frameSize()), 3);
  EXPECT_EQ(shot.copy(strip), panel.ChimeiCtl()->face().convertToFormat(QImage::Format_RGB32).copy(
                                  QRect(QPoint(0, 0), strip.size())));
  // The built-in face is drawn anew at the size, not enlarged from 1x: the plate's lettering
  // and the glass's edges have detail finer than a 1x pixel.
  const QImage face3 = BuiltinPanelFace(3);
  EXPECT_EQ(shot.copy(0, 0, 60, 20), face3.copy(0, 0, 60, 20));
  const QImage enlarged = BuiltinPanelFace(1).scaled(QSize(2130, 732));  // nearest pixels
  int finer = 0;
  for (int by = 0; by < 732; by += 3)
    for (int bx = 0; bx < 2130; bx += 3) {
      const QRgb c = face3.pixel(bx, by);
      bool uneven = false;
      for (int y = by; y < by + 3 && !uneven; ++y)
        for (int x = bx; x < bx + 3 && !uneven; ++x) uneven = face3.pixel(x, y) != c;
      finer += uneven;
    }
  EXPECT_NE(face3, enlarged);
  EXPECT_GT(finer, 2000);
  // A label at 3x is the same text in a font three times the size.
  const int16_t mode = 2, pad = 0;
  mdlK31_000::SeirikenNumSet(panel, mode, pad);
  EXPECT_EQ(panel.lblSeiriNum(1)->font().pixelSize(), 39);
  EXPECT_EQ(panel.lblSeiriNum(1)->text(), QStringLiteral("な し"));
}

// Each backlight state's face at a zoom is that state's face drawn at the size, whether the
// ride switched to it or a caller set the state's picture; back at 1x it is the 1x face again.
TEST_F(PanelZoomTest, EachBacklightFaceIsDrawnAtTheZoomShown) {
  struct Row {
    const char* name;
    int backlight;
    bool bySetPicture;
  };
  const Row rows[] = {{"off, switched", 0, false}, {"ON1, switched", 1, false},
                      {"ON2, switched", 2, false}, {"ON2, its picture set", 2, true},
                      {"off, its picture set", 0, true}};
  // The glass's left margin beside the grid, clear of the cells and their labels: lit
  // differently in each state.
  const QRect first = PanelLayout::LabelRect(1);
  const QRect corner(first.left() - 8, first.top(), 6, PanelLayout::CellRect(50).bottom() - first.top());
  const QRect corner2 = zoomed(corner, 2);
  ASSERT_NE(BuiltinPanelFace(1, 0).copy(corner), BuiltinPanelFace(1, 2).copy(corner));
  ASSERT_NE(BuiltinPanelFace(2, 1).copy(corner2), BuiltinPanelFace(2, 2).copy(corner2));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    panel.setZoom(2);
    if (row.bySetPicture) panel.setPicture(panel.imgRes(row.backlight));
    else panel.showBuiltinFace(row.backlight);
    const QImage shot = panel.grabFace().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.copy(corner2), BuiltinPanelFace(2, row.backlight).copy(corner2));
    panel.setZoom(1);
    EXPECT_EQ(panel.picture().toImage(), BuiltinPanelFace(1, row.backlight));
    EXPECT_EQ(panel.grabFace().convertToFormat(QImage::Format_RGB32).copy(corner),
              BuiltinPanelFace(1, row.backlight).copy(corner));
  }
}

// A flat strip's frame is smaller than its place on the panel: around it the face shows, the
// face of the moment, through every frame of the roll and every change of face.
TEST_F(PanelZoomTest, TheFaceShowsAroundAFlatStripsFrame) {
  panel.setZoom(2);
  ChimeiCtl_A* strip = panel.ChimeiCtl();
  strip->setAppearance(0);
  strip->setScrollStartWait(0);
  strip->setSpeed(5);
  strip->SetChimei(QStringLiteral("市役所前・中央通り・駅前広場"));
  const QSize frame = FrameSizeFor(0) * 2;
  const QRect place = strip->geometry();
  ASSERT_LT(frame.height(), place.height());
  // The rows under the frame, in the panel's pixels.
  const QRect below(place.left(), place.top() + frame.height(), frame.width(), place.height() - frame.height());
  QImage plain(PanelLayout::ClientSize(), QImage::Format_RGB32);
  plain.fill(QColor(200, 40, 40));
  const QImage builtinAt2 = BuiltinPanelFace(2, 1);
  QCoreApplication::processEvents();
  for (bool picture : {true, false, true}) {
    SCOPED_TRACE(picture ? "a picture" : "the built-in face");
    if (picture) panel.showPictureFace(plain);
    else panel.showBuiltinFace(1);
    QCoreApplication::processEvents();
    strip->update();  // a frame of the roll
    QCoreApplication::processEvents();
    const QImage shown = big->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage face = picture ? plain.scaled(plain.size() * 2) : builtinAt2;
    EXPECT_EQ(shown.copy(below), face.copy(below));
  }
}

TEST_F(PanelZoomTest, RoundedCornersGrowWithTheBoard) {
  panel.ShapeRegion();
  EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(panel.mask().contains(QPoint(3, 3)));
  panel.setZoom(3);
  EXPECT_FALSE(panel.mask().contains(QPoint(3, 3)));
  EXPECT_TRUE(panel.mask().contains(QPoint(10, 10)));
  EXPECT_TRUE(panel.mask().contains(QPoint(2129, 366)));
  EXPECT_FALSE(panel.mask().contains(QPoint(2128, 730)));
}

TEST_F(PanelZoomTest, KeysZoomInOutAndBack) {
  activatePanel();
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int zoom;
  } steps[] = {
      {Qt::Key_Plus, Qt::ControlModifier, 2},  {Qt::Key_Equal, Qt::ControlModifier, 3},
      {Qt::Key_Minus, Qt::ControlModifier, 2}, {Qt::Key_0, Qt::ControlModifier, 1},
      {Qt::Key_Minus, Qt::ControlModifier, 1}, {Qt::Key_Plus, Qt::NoModifier, 1},
  };
  QSignalSpy changed(&panel, &Form1::displayChanged);
  for (const Step& s : steps) {
    QTest::keyClick(&panel, s.key, s.mods);
    EXPECT_EQ(panel.zoom(), s.zoom) << s.key;
  }
  EXPECT_EQ(changed.count(), 4);
  for (int i = 0; i < 8; ++i) QTest::keyClick(&panel, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(panel.zoom(), 6);
}

TEST_F(PanelZoomTest, RightClickOnTheFaceOffersZoomFullScreenAndMonitors) {
  QMenu* menu = rightClick(&panel, QPoint(60, 5));
  ASSERT_NE(menu, nullptr);
  for (const char* text : {"拡大", "縮小", "等倍に戻す", "全画面表示", "表示倍率", "表示するモニター"})
    EXPECT_NE(find(menu, QString::fromUtf8(text)), nullptr) << text;
  QAction* three = find(menu, QStringLiteral("3 倍"));
  ASSERT_NE(three, nullptr);
  three->trigger();
  menu->close();
  EXPECT_EQ(panel.zoom(), 3);
  // Over a cell the menu is the board's too.
  menu = rightClick(panel.Degit(12), QPoint(5, 5));
  ASSERT_NE(menu, nullptr);
  QAction* monitors = find(menu, QStringLiteral("表示するモニター"));
  ASSERT_NE(monitors, nullptr);
  ASSERT_EQ(monitors->menu()->actions().size(), QGuiApplication::screens().size());
  EXPECT_TRUE(monitors->menu()->actions().at(QGuiApplication::screens().indexOf(big))->isChecked());
  EXPECT_TRUE(find(menu, QStringLiteral("3 倍"))->isChecked());
  menu->close();
}

TEST_F(PanelZoomTest, FullScreenFillsTheMonitorCentredOnBlackAndComesBack) {
  panel.setZoom(2);
  panel.move(big->geometry().topLeft() + QPoint(10, 20));
  const QPoint before = panel.pos();
  activatePanel();
  QTest::keyClick(&panel, Qt::Key_F11);
  ASSERT_TRUE(panel.fullScreenBoard());
  QScreen* screen = panel.boardScreen();
  QTRY_COMPARE(panel.geometry(), screen->geometry());
  const int fit = PanelLayout::FitZoom(screen->geometry().size());
  EXPECT_EQ(panel.zoom(), fit);
  const QRect board = panel.boardRect();
  EXPECT_EQ(board.size(), QSize(710, 244) * fit);
  EXPECT_LE(std::abs(board.center().x() - panel.rect().center().x()), 1);
  EXPECT_LE(std::abs(board.center().y() - panel.rect().center().y()), 1);
  EXPECT_EQ(panel.Degit(1)->pos(), board.topLeft() + PanelLayout::CellRect(1).topLeft() * fit);

  // The fares still change, and only black surrounds the board.
  panel.Degit(5)->setValue(230);
  QImage shot = panel.grabFace().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(Qt::black));
  if (board.top() > 0) EXPECT_EQ(shot.pixelColor(board.center().x(), board.top() - 1), QColor(Qt::black));
  const QRect cell5(panel.Degit(5)->pos(), panel.Degit(5)->size());
  EXPECT_EQ(shot.copy(cell5), panel.Degit(5)->face().convertToFormat(QImage::Format_RGB32));
  panel.Degit(5)->setValue(250);
  shot = panel.grabFace().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.copy(cell5), panel.Degit(5)->face().convertToFormat(QImage::Format_RGB32));
  // Zoom keys wait until full screen ends; dragging does nothing.
  QTest::keyClick(&panel, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(panel.zoom(), fit);
  const QPoint fullPos = panel.pos();
  QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseMove(&panel, QPoint(80, 90));
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(80, 90));
  EXPECT_EQ(panel.pos(), fullPos);

  QTest::keyClick(&panel, Qt::Key_Escape);
  EXPECT_FALSE(panel.fullScreenBoard());
  EXPECT_EQ(panel.zoom(), 2);
  EXPECT_EQ(panel.size(), QSize(1420, 488));
  EXPECT_EQ(panel.pos(), before);
  EXPECT_EQ(panel.Degit(1)->pos(), PanelLayout::CellRect(1).topLeft() * 2);
  // F11 goes in and out too; Escape outside full screen does nothing.
  QTest::keyClick(&panel, Qt::Key_F11);
  EXPECT_TRUE(panel.fullScreenBoard());
  QTest::keyClick(&panel, Qt::Key_F11);
  EXPECT_FALSE(panel.fullScreenBoard());
  QTest::keyClick(&panel, Qt::Key_Escape);
  EXPECT_FALSE(panel.fullScreenBoard());
  EXPECT_EQ(panel.zoom(), 2);
}

TEST_F(PanelZoomTest, DragsAndOpensCellSettingsAtEveryZoom) {
  for (int z : {1, 3}) {
    SCOPED_TRACE(z);
    panel.setZoom(z);
    panel.move(big->geometry().topLeft());
    const QPoint start = panel.pos();
    // The plate above the glass is the board's own surface.
    const QPoint grip(60 * z, 5 * z);
    ASSERT_EQ(panel.childAt(grip), nullptr);
    QTest::mousePress(&panel, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&panel, grip + QPoint(30, 20));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, grip + QPoint(30, 20));
    EXPECT_EQ(panel.pos(), start + QPoint(30, 20));
    // A double click where cell 27 is drawn reaches cell 27.
    const QPoint centre = zoomed(PanelLayout::CellRect(27), z).center();
    QWidget* hit = panel.childAt(centre);
    ASSERT_EQ(hit, panel.Degit(27));
    const int before = stubs.dialogs.digitCalls;
    QTest::mouseDClick(hit, Qt::LeftButton, {}, hit->mapFrom(&panel, centre));
    EXPECT_EQ(stubs.dialogs.digitCalls, before + 1);
  }
}

TEST_F(PanelZoomTest, AGrownPanelStaysOnItsScreen) {
  QScreen* screen = panel.boardScreen();
  const QRect area = screen->availableGeometry();
  panel.move(area.right() - 100, area.bottom() - 100);
  panel.setZoom(2);
  const QRect frame = panel.frameGeometry();
  if (frame.width() <= area.width()) EXPECT_LE(frame.right(), area.right());
  else EXPECT_EQ(frame.left(), area.left());
  if (frame.height() <= area.height()) EXPECT_LE(frame.bottom(), area.bottom());
  else EXPECT_EQ(frame.top(), area.top());
}
