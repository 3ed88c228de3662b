// The console's status line says when SDL can open no sound device, and the board goes on.
#include "BoardFixture.h"
#include "TestSupport.h"
#include "sound/Mixer.h"
#include "sound/SoundFixtures.h"

#include <QAccessible>
#include <QLabel>
#include <optional>

namespace {

using boardtest::BoardTest;

// The process's audio environment for one test, as it was afterwards.
class AudioEnvironment {
public:
  AudioEnvironment(const char* driver, const QByteArray& diskFile) {
    sound::CloseAudio();
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"})
      saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qputenv("SDL_AUDIODRIVER", driver);
    if (!diskFile.isEmpty()) qputenv("SDL_DISKAUDIOFILE", diskFile);
  }
  ~AudioEnvironment() {
    sound::CloseAudio();
    for (const auto& [name, value] : saved_) {
      if (value) qputenv(name, *value);
      else qunsetenv(name);
    }
  }

private:
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

struct DriverCase {
  const char* what;
  const char* driver;
  const char* diskFile;
  bool heard;
};

class SoundOutputStatus : public BoardTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(SoundOutputStatus, TheConsoleSaysWhenNothingCanBeHeard) {
  const DriverCase c = GetParam();
  AudioEnvironment audio(c.driver, c.diskFile);
  QLabel* status = ctl().lblStatus();
  ASSERT_NE(status, nullptr);
  const int designedHeight = ctl().height();
  // The check runs a while after the start, off the interface thread.
  bool done = false;
  for (int i = 0; i < 400 && !done; ++i) {
    soundtest::RunFor(20);
    done = status->isVisible() || (c.heard && sound::DeviceOpen());
  }
  soundtest::RunFor(50);
  ASSERT_TRUE(done) << c.what << ": the device was never tried";
  EXPECT_EQ(sound::NoAudioDevice(), !c.heard) << c.what;
  if (c.heard) {
    EXPECT_FALSE(status->isVisible()) << c.what;
    EXPECT_EQ(ctl().height(), designedHeight);
  } else {
    ASSERT_TRUE(status->isVisible()) << c.what;
    const QString text = QStringLiteral("音声出力装置なし：放送もチャイムも聞こえません");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), text);
    // The line is painted below the controls, inside the console, and none of it is cut off.
    EXPECT_GT(ctl().height(), designedHeight);
    EXPECT_LE(status->geometry().bottom(), ctl().height());
    EXPECT_LE(status->fontMetrics().horizontalAdvance(text), status->width());
    const QImage shot = ctl().grab().toImage();
    EXPECT_GT(darkPixels(shot.copy(status->geometry())), 40) << "no text painted on the status line";
  }
  // The board runs on: a route is set and shown, the chimes played on the dummy driver.
  setRoute12();
  for (int i = 0; i < 200 && strip().isEmpty(); ++i) soundtest::RunFor(20);
  EXPECT_FALSE(strip().isEmpty()) << c.what;
  EXPECT_EQ(status->isVisible(), !c.heard) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, SoundOutputStatus,
    ::testing::Values(DriverCase{"no such driver", "no-such-driver", "", false},
                      DriverCase{"disk into a missing folder", "disk", "/nonexistent-k31/mixed.raw", false},
                      DriverCase{"a driver that opens", "dummy", "", true}),
    [](const auto& info) {
      return std::string(info.param.heard ? "Heard" : "Unheard") + std::to_string(info.index);
    });

}  // namespace
