// The board read and driven from outside the process, over the accessibility bus, as Orca and
// desktop test tools meet it.
#include "DesktopRun.h"

namespace {

struct BusCase {
  const char* scenario;
  const char* what;
};

class ScreenReader : public ::testing::TestWithParam<BusCase> {};

TEST_P(ScreenReader, OverTheBus) {
  SCOPED_TRACE(GetParam().what);
  K31_EXPECT_SCENARIO(desktoptest::RunOnRoute34(QStringLiteral("board_over_bus.py"),
                                                QLatin1String(GetParam().scenario)));
}

INSTANTIATE_TEST_SUITE_P(
    Bus, ScreenReader,
    ::testing::Values(
        BusCase{"fare_cells",
                "fare cells read as text with change events, the strip's stop name as its "
                "description, as the route is set and stepped from the keypad over the bus"},
        BusCase{"preview_toggle",
                "'>>' toggled over the bus opens and closes the preview, its name following"},
        BusCase{"display_clear",
                "'表示消去' toggled over the bus darkens the board and brings the stop back"},
        BusCase{"named_as_shown",
                "the route and section being typed, the strip's stop name as text, the tape "
                "frame's caption and the options dialog's lists by their purpose"},
        BusCase{"ticket_preview",
                "the ticket preview reads the drawn ticket's number, stop and date, and follows "
                "the step"}),
    [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.scenario); });

}  // namespace
