// The owner's side settings on the assembled board: a zoom that cannot be kept is said once a
// run, and the board goes on with it.
#include "app/BoardFixture.h"
#include "settings/mdlIniIo.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using boardtest::BoardTest;

struct SideSettings : BoardTest {
  QTemporaryDir tmp;
  void TearDown() override {
    BoardTest::TearDown();
    mdlIniIo::SetConfigDir(QString());
  }
};

TEST_F(SideSettings, AZoomThatCannotBeKeptIsSaidOnceARunAndStillShown) {
  // On a monitor where 2x and 3x fit in a window.
  QScreen* big = testsupport::BigScreen();
  if (!big) GTEST_SKIP() << "needs the test runner's big offscreen monitor";
  panel().moveToScreen(big);
  // A file where the configuration folder should be: display.ini cannot be written.
  QFile blocker(tmp.filePath(QStringLiteral("config")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  mdlIniIo::SetConfigDir(tmp.filePath(QStringLiteral("config/K31")));
  stubs.boxes.shown.clear();
  panel().setZoom(2);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith(QStringLiteral("表示の設定（ズーム、全画面、モニター）を保存できませんでした。")))
      << stubs.boxes.shown[0].text.toStdString();
  EXPECT_TRUE(stubs.boxes.shown[0].text.contains(tmp.filePath(QStringLiteral("config/K31/display.ini"))))
      << stubs.boxes.shown[0].text.toStdString();
  panel().setZoom(3);
  EXPECT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(panel().zoom(), 3);
}

}  // namespace
