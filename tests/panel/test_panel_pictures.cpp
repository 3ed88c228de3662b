// A user's panel pictures on a board shown big: a vast picture at 6x paints without making a
// vaster one, switching the backlight decodes each picture once, and a start that never reached
// its first paint leaves the board small for the next one.
#include "app/Program.h"
#include "console/frmCtl.h"
#include "panel/Form1.h"
#include "ride/Backlight.h"
#include "settings/DisplaySettings.h"
#include "settings/SettingsRecord.h"
#include "TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>

namespace {

const QColor kShown(200, 40, 40);    // the part of a picture the panel shows
const QColor kBeyond(30, 60, 220);   // what lies right of and below the panel's size

// JPEG moves colours a little.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
         std::abs(a.blue() - b.blue()) <= 12;
}

// A picture of `size` whose top-left 710 x 244 is kShown and the rest kBeyond.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size,
                     const char* format) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(kBeyond);
  QPainter(&img).fillRect(QRect(0, 0, 710, 244), kShown);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(img.save(path, format)) << name.toStdString();
  return path;
}

struct PanelPictures : ::testing::Test {
  struct NoDisplayFile {
    NoDisplayFile() { QFile::remove(DisplaySettings::FilePath()); }
    ~NoDisplayFile() { QFile::remove(DisplaySettings::FilePath()); }
  } noDisplayFile;
  testsupport::Stubs stubs;
  QTemporaryDir dir;
  QScreen* big = testsupport::BigScreen();
  std::unique_ptr<Program> program;

  void SetUp() override {
    if (!big) GTEST_SKIP() << "needs the test runner's big offscreen monitor";
    ASSERT_TRUE(dir.isValid());
    Backlight::ForgetFacePictures();
  }

  void start() {
    program = std::make_unique<Program>();
    program->Start();
    program->panel().moveToScreen(big);
  }
  Form1& panel() { return program->panel(); }

  // The user's pictures for the three backlight states.
  void usePictures(const std::array<QString, 3>& files) {
    PanelInfo& p = program->settings().panel;
    p.PanelAuto = 0;
    p.PanelManual = kOptionOn;
    p.PanelOffUser = p.PanelOn1User = p.PanelOn2User = kOptionOn;
    for (size_t i = 0; i < 3; ++i) p.UserPanelFile[i] = files[i];
  }
  void backlight(int index) {
    QRadioButton* b = program->console().Option4(index);
    b->setChecked(true);
    program->console().Option4_Click(index);
  }
};

TEST_F(PanelPictures, AVastPictureAtSixTimesPaintsOnlyThePartThePanelShows) {
  struct Row {
    const char* name;
    QSize size;
    const char* format;
  } rows[] = {
      {"square.png", {8000, 8000}, "PNG"},   // 187 KB on disk, 256 MB decoded
      {"phone.jpg", {4032, 3024}, "JPEG"},
      {"small.bmp", {300, 100}, "BMP"},      // the rest of the board stays grey
  };
  start();
  panel().setZoom(6);
  ASSERT_EQ(panel().zoom(), 6);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = writePicture(dir, QString::fromLatin1(row.name), row.size, row.format);
    usePictures({file, file, file});
    backlight(1);
    ASSERT_TRUE(stubs.boxes.shown.isEmpty()) << stubs.boxes.shown.value(0).text.toStdString();
    // Kept at most at the panel's own size; the zoom draws it larger.
    EXPECT_EQ(panel().picture().size(), row.size.boundedTo(QSize(710, 244)));
    const QImage shot = panel().grabFace().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(4260, 1464));
    // The plate above the glass, left and right, shows the picture's own top-left part.
    const QPoint plate(60 * 6, 5 * 6), farPlate(650 * 6, 5 * 6);
    EXPECT_TRUE(near(shot.pixelColor(plate), kShown)) << qPrintable(shot.pixelColor(plate).name());
    const bool wide = row.size.width() >= 710;
    EXPECT_TRUE(near(shot.pixelColor(farPlate), wide ? kShown : QColor(128, 128, 128)))
        << qPrintable(shot.pixelColor(farPlate).name());
  }
}

TEST_F(PanelPictures, SwitchingTheBacklightDecodesEachPictureOnce) {
  const std::array<QString, 3> files{writePicture(dir, "off.png", {900, 300}, "PNG"),
                                     writePicture(dir, "on1.jpg", {710, 244}, "JPEG"),
                                     writePicture(dir, "on2.bmp", {710, 244}, "BMP")};
  start();
  panel().setZoom(3);
  usePictures(files);
  const int before = Backlight::FacePicturesDecoded();
  for (int round = 0; round < 3; ++round)
    for (int i : {1, 2, 0}) {
      backlight(i);
      panel().grabFace();
    }
  EXPECT_EQ(Backlight::FacePicturesDecoded() - before, 3);
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());

  // A picture changed on disk is read again and shown as it is now.
  QTest::qWait(20);
  QImage green(710, 244, QImage::Format_RGB32);
  green.fill(QColor(20, 180, 20));
  ASSERT_TRUE(green.save(files[2], "BMP"));
  backlight(2);
  EXPECT_EQ(Backlight::FacePicturesDecoded() - before, 4);
  const QImage shot = panel().grabFace().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(near(shot.pixelColor(60 * 3, 5 * 3), QColor(20, 180, 20)));
}

TEST_F(PanelPictures, AStartThatNeverPaintsKeepsNoZoomOrFullScreen) {
  DisplaySettings stored;
  stored.zoom = 6;
  stored.fullScreen = true;
  stored.monitor = QStringLiteral("Big");
  ASSERT_TRUE(stored.Save());
  program = std::make_unique<Program>();
  program->Start();
  // Before the first paint the file holds a small board in a window on the same monitor.
  QString problem;
  DisplaySettings during = DisplaySettings::Load(&problem);
  EXPECT_TRUE(problem.isEmpty());
  EXPECT_EQ(during.zoom, 1);
  EXPECT_FALSE(during.fullScreen);
  EXPECT_EQ(during.monitor, QStringLiteral("Big"));
  EXPECT_TRUE(panel().fullScreenBoard());
  // Once the board has painted, how it shows is kept again.
  QTRY_COMPARE(DisplaySettings::Load().fullScreen, true);
  EXPECT_EQ(DisplaySettings::Load().zoom, 6);
  EXPECT_EQ(DisplaySettings::Load().monitor, QStringLiteral("Big"));
}

}  // namespace
