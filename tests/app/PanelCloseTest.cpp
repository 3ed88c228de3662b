// Closing the panel (Alt+F4, the window manager's close) asks the console's quit question: the
// panel never vanishes while the program runs on.
#include "BoardFixture.h"
#include "settings/DisplaySettings.h"
#include "settings/mdlIniIo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>

namespace {

using PanelClose = boardtest::BoardTest;

TEST_F(PanelClose, AsksTheQuitQuestionAndNoKeepsBothWindows) {
  stubs.boxes.answers = {ApiLib::MsgResult::No};
  QCloseEvent close;
  QApplication::sendEvent(&panel(), &close);
  EXPECT_FALSE(close.isAccepted());
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(stubs.boxes.shown[0].text, QStringLiteral("ファルネを終了しますか？"));
  EXPECT_EQ(stubs.boxes.shown[0].title, QStringLiteral("ファルネの終了確認"));
  EXPECT_EQ(stubs.boxes.shown[0].buttons, ApiLib::MsgButtons::YesNo);
  EXPECT_TRUE(panel().isVisible());
  EXPECT_TRUE(ctl().isVisible());
  // Asked again, it asks again.
  stubs.boxes.answers = {ApiLib::MsgResult::No};
  EXPECT_FALSE(panel().close());
  EXPECT_EQ(stubs.boxes.shown.size(), 2);
  EXPECT_TRUE(panel().isVisible());
}

TEST_F(PanelClose, YesEndsTheBoardAsTheConsoleDoes) {
  // The shutdown saves the settings: into a program folder of this test's own, so no later
  // test of this run starts from them.
  QTemporaryDir programDir;
  ASSERT_TRUE(programDir.isValid());
  const QString programPath = ApiLib::ProgramDir() + "/" + ApiLib::ProgramBaseName();
  ApiLib::SetProgramPath(programDir.filePath(QStringLiteral("K31_000")));
  struct Restore {
    QString path;
    ~Restore() { ApiLib::SetProgramPath(path); }
  } restore{programPath};
  testsupport::RestoresFile displaySettings(DisplaySettings::FilePath());
  setRoute12();
  stubs.boxes.answers = {ApiLib::MsgResult::Yes};
  EXPECT_FALSE(panel().close());  // the panel only hides, as the shutdown hides it
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_FALSE(panel().isVisible());
  EXPECT_FALSE(ctl().isVisible());
  EXPECT_FALSE(program->options().isVisible());
  EXPECT_TRUE(strip().isEmpty());
  // The shutdown saved the settings beside the program.
  EXPECT_TRUE(QFileInfo::exists(mdlIniIo::ProgramIniPath()));
}

}  // namespace
