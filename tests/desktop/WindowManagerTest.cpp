// The board under a real window manager: its close (Alt+F4) on each window, from outside.
#include "DesktopRun.h"

namespace {

struct WindowManagerCase {
  const char* scenario;
  const char* what;
};

class WindowManager : public ::testing::TestWithParam<WindowManagerCase> {};

TEST_P(WindowManager, CloseDoesWhatTheBoardPromises) {
  SCOPED_TRACE(GetParam().what);
  K31_EXPECT_SCENARIO(desktoptest::RunOnRoute34(QStringLiteral("window_manager.py"),
                                                QLatin1String(GetParam().scenario)));
}

INSTANTIATE_TEST_SUITE_P(
    Openbox, WindowManager,
    ::testing::Values(
        WindowManagerCase{"panel_close",
                          "Alt+F4 on the panel asks the quit question; No keeps the board, "
                          "Yes ends it and saves"},
        WindowManagerCase{"options_close",
                          "Alt+F4 on the options dialog applies what it shows, as OK does"}),
    [](const ::testing::TestParamInfo<WindowManagerCase>& info) {
      return std::string(info.param.scenario);
    });

}  // namespace
