// StartupWarmUp: work every start needs and that waits on nothing of the windows, done on a
// thread of its own while the main thread connects to the display and builds the windows.
// - The system's font configuration: fontconfig parses some fifty files and maps its caches
//   the first time a text is measured, several milliseconds before the first paint.
// - Once the application object exists, Qt's list of installed faces (its font database
//   needs the application), what the caller adds after it, and the session bus connection that accessibility support opens
//   when the first window is made: where no session bus is running, that connection waits
//   for the bus's launcher to fail.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class StartupWarmUp {
public:
  // Starts reading the font configuration at once.
  StartupWarmUp();
  // As finish(); nothing that needs the application is begun if it never came.
  ~StartupWarmUp();
  StartupWarmUp(const StartupWarmUp&) = delete;
  StartupWarmUp& operator=(const StartupWarmUp&) = delete;

  // The application object exists: what needs it can begin, and `alsoThen` after the face
  // list, on the same thread (here where there is none). Again later: only `alsoThen`, here.
  void applicationReady(std::function<void()> alsoThen = {});
  // Waits for the font configuration to be read, so that the first font lookup does not read a
  // second copy beside it (the face list needs no wait: Qt's font database holds its own lock
  // while it is made). Again later: returns at once.
  void waitForFontConfig();
  // Waits for all of it, while the application object still exists. Again later: returns at once.
  void finish();

private:
  // Tells the font thread whether to go on; false if it was told already (`alsoThen` is then
  // left to the caller).
  bool release(bool withApplication, std::function<void()>& alsoThen);

  std::thread fonts_;
  std::thread bus_;
  std::mutex mutex_;
  std::condition_variable go_;
  std::condition_variable configDone_;
  bool configRead_ = false;
  bool decided_ = false;
  bool withApplication_ = false;
  std::function<void()> alsoThen_;
  bool busBegun_ = false;
};
