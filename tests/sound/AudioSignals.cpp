// Starting the audio leaves SIGINT and SIGTERM to the program: SDL would otherwise take them
// for itself (turning them into an event nobody reads), and Ctrl+C or a kill would end nothing.
#include "SoundFixtures.h"
#include "sound/Mixer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A program of its own (a child of this one) starts its audio and is then sent SIGTERM, as
// `kill` or `systemctl stop` would: it must end by that signal.
TEST(AudioSignals, SigtermEndsAProgramWhoseAudioIsRunning) {
  sound::CloseAudio();  // no audio thread of ours may be running when the child is made
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    const bool ok = sound::ReopenAudio(QStringLiteral("dummy"));
    const char c = ok ? 'r' : 'x';
    (void)!::write(ready[1], &c, 1);
    for (int i = 0; i < 100; ++i) usleep(100 * 1000);  // ten seconds, unless a signal ends it
    _exit(0);
  }
  ::close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(c, 'r') << "the child could not start its audio";
  kill(child, SIGTERM);
  int status = 0;
  pid_t r = 0;
  for (int i = 0; i < 200 && r == 0; ++i) {
    r = waitpid(child, &status, WNOHANG);
    if (r == 0) usleep(10 * 1000);
  }
  if (r == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "SIGTERM was swallowed: the program went on for two seconds";
  }
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, SIGTERM);
}

}  // namespace
