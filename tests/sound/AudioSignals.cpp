// Starting the audio leaves SIGINT and SIGTERM to the program: SDL would otherwise take them
// for itself (turning them into an event nobody reads), and Ctrl+C or a kill would end nothing.
#include "SoundFixtures.h"
#include "sound/Mixer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(AudioSignals, StartingTheAudioLeavesTheSignalHandlersAsTheyWere) {
  sound::CloseAudio();
  struct sigaction before[2] {}, after[2] {};
  const int kSignals[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], nullptr, &before[i]);
  ASSERT_TRUE(sound::ReopenAudio(QStringLiteral("dummy")));
  for (int i = 0; i < 2; ++i) {
    sigaction(kSignals[i], nullptr, &after[i]);
    EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << strsignal(kSignals[i]);
  }
  sound::CloseAudio();
}

// Run as a program of its own by the test below: starts the audio, says so on the descriptor
// it was given, and waits ten seconds for a signal to end it.
TEST(AudioSignalsChild, StartsItsAudioAndWaits) {
  const char* fd = getenv("K31_SIGNAL_CHILD_FD");
  if (!fd) GTEST_SKIP() << "runs only as the child of SigtermEndsAProgramWhoseAudioIsRunning";
  const char c = sound::ReopenAudio(QStringLiteral("dummy")) ? 'r' : 'x';
  (void)!::write(atoi(fd), &c, 1);
  for (int i = 0; i < 100; ++i) usleep(100 * 1000);
}

// A program (this test binary, started afresh) starts its audio and is then sent SIGTERM, as
// `kill` or `systemctl stop` would: it must end by that signal.
TEST(AudioSignals, SigtermEndsAProgramWhoseAudioIsRunning) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string fdText = std::to_string(ready[1]);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Nothing but exec after fork: this process has threads.
    ::close(ready[0]);
    setenv("K31_SIGNAL_CHILD_FD", fdText.c_str(), 1);
    execl("/proc/self/exe", "k31_tests", "--gtest_filter=AudioSignalsChild.*", nullptr);
    _exit(127);
  }
  ::close(ready[1]);
  // Whatever happens below, the child does not outlive the test.
  struct Reaper {
    pid_t pid;
    int status = 0;
    bool reaped = false;
    ~Reaper() {
      if (reaped) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  const bool gotReady = poll(&p, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  ASSERT_TRUE(gotReady) << "the child did not start";
  ASSERT_EQ(c, 'r') << "the child could not start its audio";
  kill(child, SIGTERM);
  pid_t r = 0;
  for (int i = 0; i < 200 && r == 0; ++i) {
    r = waitpid(child, &reaper.status, WNOHANG);
    if (r == 0) usleep(10 * 1000);
  }
  ASSERT_EQ(r, child) << "SIGTERM was swallowed: the program went on for two seconds";
  reaper.reaped = true;
  EXPECT_TRUE(WIFSIGNALED(reaper.status));
  EXPECT_EQ(WIFSIGNALED(reaper.status) ? WTERMSIG(reaper.status) : 0, SIGTERM);
}

}  // namespace
