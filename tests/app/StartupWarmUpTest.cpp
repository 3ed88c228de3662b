// The start-up warm-up: whatever order the program calls it in, and wherever it stops calling
// (an early exit, a recording, a failed start), it ends without waiting for ever, and what it
// read is what the windows then use.
#include "app/StartupWarmUp.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Step = std::function<void(StartupWarmUp&)>;

// Each call's job runs once, whatever came before it: a job left undone would leave the
// program waiting for its window icon for ever.
TEST(StartupWarmUp, EndsWhateverItWasToldAndRunsEachJobOnce) {
  std::atomic<int> jobs{0};
  const Step ready = [&jobs](StartupWarmUp& w) { w.applicationReady([&jobs] { ++jobs; }); };
  const Step fonts = [](StartupWarmUp& w) { w.waitForFontConfig(); };
  const Step finish = [](StartupWarmUp& w) { w.finish(); };
  const struct {
    std::string name;
    std::vector<Step> steps;
    int jobs;
  } cases[] = {
      {"nothing (an exit before the application)", {}, 0},
      {"the application only", {ready}, 1},
      {"fonts waited for before the application came", {fonts, ready}, 1},
      {"the program's order", {ready, fonts, finish}, 1},
      {"everything twice", {ready, ready, fonts, fonts, finish, finish}, 2},
      {"finished before the application came", {finish, ready}, 1},
  };
  for (const auto& c : cases) {
    jobs = 0;
    // On a thread of its own, so a warm-up that never ends fails here instead of hanging the run.
    auto done = std::async(std::launch::async, [&c] {
      StartupWarmUp warmUp;
      for (const Step& step : c.steps) step(warmUp);
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.name;
    EXPECT_EQ(jobs.load(), c.jobs) << c.name;
  }
}

// Text measured while the warm-up is still listing the faces (the program waits first; a
// caller that does not must not deadlock or get another face).
TEST(StartupWarmUp, TextMeasuredWhileItReadsGetsTheSameFace) {
  const QFont font(QStringLiteral("IPAGothic"), 12);
  const QString text = QStringLiteral("次は　市役所前　です 12:34");
  const int width = QFontMetrics(font).horizontalAdvance(text);
  for (int round = 0; round < 3; ++round) {
    StartupWarmUp warmUp;
    warmUp.applicationReady();
    EXPECT_EQ(QFontMetrics(font).horizontalAdvance(text), width);
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QFont(QStringLiteral("IPAGothic"), 12)).family());
    warmUp.waitForFontConfig();
    EXPECT_TRUE(QFontDatabase::families().contains(QFontInfo(font).family()));
  }
}

}  // namespace
