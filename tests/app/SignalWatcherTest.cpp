// The signal watcher: a real kill reaches the event loop as a Qt signal, the handlers it
// replaced come back, and a program that no longer runs its event loop still dies of a second
// signal.
#include "app/SignalWatcher.h"
#include "sound/Mixer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(SignalWatcher, EachSignalArrivesOnTheEventLoop) {
  SignalWatcher watcher;
  ASSERT_TRUE(watcher.isActive());
  QSignalSpy spy(&watcher, &SignalWatcher::terminationRequested);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    ASSERT_EQ(::kill(::getpid(), number), 0);
    ASSERT_TRUE(spy.wait(2000)) << "signal " << number;
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), number);
  }
  // Again after the first was taken: a later kill is a new request, not a hung program.
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(spy.wait(2000));
}

TEST(SignalWatcher, GivesBackTheHandlersItReplaced) {
  struct sigaction before = {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &before), 0);
  {
    SignalWatcher watcher;
    ASSERT_TRUE(watcher.isActive());
    // Only one watcher holds the signals at a time.
    SignalWatcher second;
    EXPECT_FALSE(second.isActive());
    struct sigaction during = {};
    ::sigaction(SIGHUP, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after = {};
  ::sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  // And a new watcher can take them again.
  SignalWatcher again;
  EXPECT_TRUE(again.isActive());
}

TEST(SignalWatcherDeathTest, ASecondSignalEndsAProgramStuckOutsideItsEventLoop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SignalWatcher watcher;
        ::kill(::getpid(), SIGTERM);  // waits for an event loop that never comes
        ::kill(::getpid(), SIGTERM);
        ::sleep(5);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST(SignalWatcherDeathTest, StillHearsSignalsAfterTheAudioStarts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a fresh process, so the audio really starts here: SDL puts handlers of its own on SIGINT
  // and SIGTERM when it starts, where it finds the default ones.
  EXPECT_EXIT(
      {
        SignalWatcher watcher;
        bool heard = false;
        QObject::connect(&watcher, &SignalWatcher::terminationRequested, [&](int n) { heard = n == SIGTERM; });
        sound::EnsureAudio();
        ::kill(::getpid(), SIGTERM);
        QElapsedTimer t;
        t.start();
        while (!heard && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::_Exit(heard ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
