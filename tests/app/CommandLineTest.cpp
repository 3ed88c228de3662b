// The program's command line: what is an option, what ends the program before a window, and
// when there is no display to open one on.
#include "app/CommandLine.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

struct ParseRow {
  const char* name;
  QStringList args;
  bool help, version, error;
  const char* platform;
  bool display;
};

class CommandLineParse : public testing::TestWithParam<ParseRow> {};

TEST_P(CommandLineParse, ReadsTheArgumentsLeftToRight) {
  const ParseRow& row = GetParam();
  const CommandLine::Options o = CommandLine::Parse(row.args);
  EXPECT_EQ(o.help, row.help);
  EXPECT_EQ(o.version, row.version);
  EXPECT_EQ(!o.error.isEmpty(), row.error) << o.error.toStdString();
  EXPECT_EQ(o.platform, QString::fromLatin1(row.platform));
  EXPECT_EQ(o.display, row.display);
}


INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineParse,
    testing::Values(
        ParseRow{"Nothing", {}, false, false, false, "", false},
        ParseRow{"Help", {"--help"}, true, false, false, "", false},
        ParseRow{"ShortHelp", {"-h"}, true, false, false, "", false},
        ParseRow{"Version", {"--version"}, false, true, false, "", false},
        ParseRow{"ShortVersion", {"-v"}, false, true, false, "", false},
        ParseRow{"UnknownOption", {"--frobnicate"}, false, false, true, "", false},
        ParseRow{"PlainArgument", {"12.hy3"}, false, false, true, "", false},
        ParseRow{"QtOptionWithoutItsValue", {"-platform"}, false, false, true, "", false},
        ParseRow{"QtFlagGivenAValue", {"-reverse=yes"}, false, false, true, "", false},
        ParseRow{"QtPlatform", {"-platform", "offscreen"}, false, false, false, "offscreen", false},
        ParseRow{"QtPlatformTwoDashesAndEquals", {"--platform=offscreen"}, false, false, false,
                 "offscreen", false},
        ParseRow{"QtDisplay", {"-display", ":7"}, false, false, false, "", true},
        ParseRow{"SessionRestart", {"-session", "10abc_123"}, false, false, false, "", false},
        // The value of a Qt option is never read as an option of ours.
        ParseRow{"ValueLooksLikeHelp", {"-style", "--help"}, false, false, false, "", false},
        ParseRow{"FirstDecides", {"--frobnicate", "--help"}, false, false, true, "", false},
        ParseRow{"HelpBeforeJunk", {"--help", "--frobnicate"}, true, false, false, "", false},
        ParseRow{"VersionAfterQtOptions", {"-style", "fusion", "-reverse", "--version"}, false,
                 true, false, "", false}),
    [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

// The ride's and the recording's options take their values alike: after "=" or as the next
// argument, which is then not read as an option; a flag given a value is refused.
TEST(CommandLineOwnOptions, TakeTheirValuesAlike) {
  struct Row {
    const char* name;
    QStringList args;
    const char* error;  // empty: taken
    const char* route;
    int zoom;
    bool loop;
  } rows[] = {
      {"ride, value after =", {"--ride=12"}, "", "12", 1, false},
      {"ride, value next", {"--ride", "12", "--loop"}, "", "12", 1, true},
      {"a value that looks like an option", {"--ride", "--loop"}, "", "--loop", 1, false},
      {"ride without its value", {"--ride"}, "オプション「--ride」には値が必要です。", "", 1, false},
      {"ride flag given a value", {"--ride", "12", "--loop=yes"}, "オプション「--loop」に値は付けられません。", "12", 1, true},
      {"record, value next", {"--ride", "12", "--record", "a.mkv", "--zoom", "3"}, "", "12", 3, false},
      {"record, value after =", {"--ride=12", "--record=a.mkv", "--zoom=2"}, "", "12", 2, false},
      {"record without its value", {"--ride", "12", "--zoom"}, "オプション「--zoom」には値が必要です。", "12", 1, false},
      {"record flag given a value", {"--force=1"}, "オプション「--force」に値は付けられません。", "", 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine::Options o = CommandLine::Parse(row.args);
    EXPECT_EQ(o.error, QString::fromUtf8(row.error));
    EXPECT_EQ(o.ride.route, QString::fromUtf8(row.route));
    EXPECT_EQ(o.record.zoom, row.zoom);
    EXPECT_EQ(o.ride.loop, row.loop);
  }
}

struct DisplayRow {
  const char* name;
  QMap<QByteArray, QByteArray> env;
  QStringList args;
  bool canOpen;
};

class CommandLineDisplay : public testing::TestWithParam<DisplayRow> {};

TEST_P(CommandLineDisplay, KnowsWhetherAWindowCanOpen) {
  const DisplayRow& row = GetParam();
  const CommandLine::Options o = CommandLine::Parse(row.args);
  ASSERT_TRUE(o.error.isEmpty());
  const QString problem =
      CommandLine::DisplayProblem(o, [&](const char* name) { return row.env.value(name); });
  EXPECT_EQ(problem.isEmpty(), row.canOpen) << problem.toStdString();
  // Said in one line, naming what is missing.
  EXPECT_FALSE(problem.contains(QLatin1Char('\n')));
  if (!row.canOpen) EXPECT_TRUE(problem.contains(QLatin1String("DISPLAY"))) << problem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineDisplay,
    testing::Values(
        DisplayRow{"NothingAtAll", {}, {}, false},
        DisplayRow{"EmptyDisplay", {{"DISPLAY", ""}}, {}, false},
        DisplayRow{"X11", {{"DISPLAY", ":0"}}, {}, true},
        DisplayRow{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        DisplayRow{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        DisplayRow{"FrameBuffer", {{"QT_QPA_PLATFORM", "linuxfb"}}, {}, true},
        DisplayRow{"X11AskedWaylandThere",
                   {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        DisplayRow{"X11WithOptionsNoDisplay", {{"QT_QPA_PLATFORM", "xcb:nograb"}}, {}, false},
        DisplayRow{"WaylandAskedNone", {{"QT_QPA_PLATFORM", "wayland"}}, {}, false},
        DisplayRow{"FallbackListFindsX11",
                   {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, {}, true},
        DisplayRow{"DisplayOnTheCommandLine", {{"QT_QPA_PLATFORM", "xcb"}}, {"-display", ":3"}, true},
        DisplayRow{"PlatformOptionBeatsEnvironment", {{"QT_QPA_PLATFORM", "xcb"}},
                   {"-platform", "offscreen"}, true},
        DisplayRow{"PlatformOptionNeedsX11", {{"QT_QPA_PLATFORM", "offscreen"}},
                   {"-platform", "xcb"}, false}),
    [](const testing::TestParamInfo<DisplayRow>& info) { return std::string(info.param.name); });

}  // namespace
