// The board read from outside the process, over the accessibility bus, as Orca reads it.
#include "DesktopRun.h"
#include "console/FareFiles.h"

#include <QFileInfo>

namespace {

TEST(ScreenReader, ReadsFaresAndStopNameOverTheBusAsTheJourneySteps) {
  ASSERT_TRUE(QFileInfo(desktoptest::ProgramPath()).isExecutable())
      << "the program is not built beside the tests: " << desktoptest::ProgramPath().toStdString();
  consoletest::FareDir data;
  data.writeStops(QStringLiteral("34"), 3);
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  K31_EXPECT_SCENARIO(desktoptest::RunScenario(QStringLiteral("board_over_bus.py"),
                                               QStringLiteral("fare_cells"), data.path(),
                                               work.path()));
}

}  // namespace
