// The recorder's encoder on its own thread: what the interface thread hands over reaches the
// sink whole and in order however slow the sink is, the end encodes everything still queued
// before the file is closed, a live queue lets pictures go rather than hold the board, and the
// encoder's failures come back to the thread that records.
#include "record/EncoderThread.h"
#include "record/LiveRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using record::EncoderThread;

constexpr int kChannels = 2;
constexpr int kSamplesPerFrame = 1600;  // 48 kHz at 30 fps

// What reached the sink, in the order it came. A picture is told by its first pixel, which the
// test sets to the frame's number; -1 is a picture that was let go.
struct Seen {
  std::vector<int> pictures;
  std::vector<int16_t> audio;
  std::vector<size_t> flushedAfter;  // how many frames had come when a flush came
  bool finished = false;
  size_t framesAtFinish = 0;
  std::thread::id thread;
};

class FakeSink : public record::VideoSink {
public:
  explicit FakeSink(Seen& seen) : seen_(seen) {}
  bool open(const record::SinkSettings&) override { return true; }
  bool addFrame(const uint8_t* pixels, int) override {
    seen_.thread = std::this_thread::get_id();
    {
      std::unique_lock<std::mutex> lock(gate_);
      // A sink held shut stands in for an encoder far behind; the test opens it (and should a
      // push wrongly wait for it, the gate opens by itself and the test fails, not hangs).
      opened_.wait_for(lock, std::chrono::seconds(10), [this] { return !shut_; });
    }
    if (perFrame_.count() > 0) std::this_thread::sleep_for(perFrame_);
    if (failAt_ >= 0 && int(seen_.pictures.size()) >= failAt_) return fail("書き込めません: No space left on device");
    int first = 0;
    std::memcpy(&first, pixels, sizeof first);
    seen_.pictures.push_back(first & 0xffffff);
    return true;
  }
  bool skipFrame() override {
    seen_.pictures.push_back(-1);
    return true;
  }
  bool addAudio(const int16_t* samples, int frames) override {
    seen_.audio.insert(seen_.audio.end(), samples, samples + size_t(frames) * kChannels);
    return true;
  }
  void flush() override { seen_.flushedAfter.push_back(seen_.pictures.size()); }
  bool finish() override {
    seen_.finished = true;
    seen_.framesAtFinish = seen_.pictures.size();
    if (failFinish_) return fail("ファイルの終わりを書けません");
    return error_.empty();
  }
  std::string error() const override { return error_; }
  int64_t bytesWritten() const override { return 0; }

  void slow(std::chrono::milliseconds perFrame) { perFrame_ = perFrame; }
  void failAt(int frame) { failAt_ = frame; }
  void failFinish() { failFinish_ = true; }
  void shut() {
    std::lock_guard<std::mutex> lock(gate_);
    shut_ = true;
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(gate_);
      shut_ = false;
    }
    opened_.notify_all();
  }

private:
  bool fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  Seen& seen_;
  std::chrono::milliseconds perFrame_{0};
  int failAt_ = -1;
  bool failFinish_ = false;
  std::mutex gate_;
  std::condition_variable opened_;
  bool shut_ = false;
  std::string error_;
};

QImage numbered(int k) {
  QImage img(8, 4, QImage::Format_RGB32);
  img.fill(QColor::fromRgb(QRgb(0xff000000u | uint32_t(k))));
  return img;
}

std::vector<int16_t> soundOf(int k) { return std::vector<int16_t>(size_t(kSamplesPerFrame) * kChannels, int16_t(k)); }

// Frames 0..n-1 handed over, a flush after each 30th; whether every push was taken.
bool pushFrames(EncoderThread& e, int from, int n) {
  bool all = true;
  for (int k = from; k < from + n; ++k) {
    const std::vector<int16_t> s = soundOf(k);
    all = e.push(numbered(k), s.data(), kSamplesPerFrame, (k + 1) % 30 == 0) && all;
  }
  return all;
}

std::vector<int16_t> soundOfFrames(int n) {
  std::vector<int16_t> all;
  for (int k = 0; k < n; ++k) {
    const std::vector<int16_t> s = soundOf(k);
    all.insert(all.end(), s.begin(), s.end());
  }
  return all;
}

}  // namespace

TEST(EncoderThread, ASlowEncoderGetsEveryFrameInOrderOffTheCallersThreadAndTheEndWritesThemAll) {
  for (const EncoderThread::WhenFull when : {EncoderThread::WhenFull::Wait, EncoderThread::WhenFull::Drop}) {
    const bool waits = when == EncoderThread::WhenFull::Wait;
    SCOPED_TRACE(waits ? "waiting" : "dropping");
    Seen seen;
    auto sink = std::make_unique<FakeSink>(seen);
    // Waiting: the encoder is far slower than the pushes. Dropping: just as slow but the queue
    // holds all, so nothing is let go.
    sink->slow(std::chrono::milliseconds(waits ? 3 : 0));
    const int n = 90;
    EncoderThread e(std::move(sink), kChannels, 8 * 4 * 4, waits ? 4 : n, when);
    ASSERT_TRUE(pushFrames(e, 0, n));
    // The end comes while the encoder is still behind: finish() waits for every frame.
    ASSERT_TRUE(e.finish()) << e.error();
    std::vector<int> expected(n);
    for (int k = 0; k < n; ++k) expected[size_t(k)] = k;
    EXPECT_EQ(seen.pictures, expected);
    EXPECT_EQ(seen.audio, soundOfFrames(n));
    EXPECT_EQ(seen.flushedAfter, (std::vector<size_t>{30, 60, 90}));
    EXPECT_TRUE(seen.finished);
    EXPECT_EQ(seen.framesAtFinish, size_t(n)) << "the file is closed after the last frame";
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    EXPECT_LE(e.mostHeld(), e.capacity()) << "the queue stays within its bound";
    EXPECT_EQ(e.dropped(), 0);
  }
}

TEST(EncoderThread, TheQueueIsBoundedByBytesAsWellAsPictures) {
  struct Case {
    size_t pictureBytes;
    int maxPictures;
    int capacity;
  };
  for (const Case c : {Case{1000, 8, 8}, Case{EncoderThread::kQueueBytes / 3, 8, 3},
                       Case{EncoderThread::kQueueBytes * 4, 8, 2}, Case{1000, 0, 2}}) {
    Seen seen;
    EncoderThread e(std::make_unique<FakeSink>(seen), kChannels, c.pictureBytes, c.maxPictures,
                    EncoderThread::WhenFull::Wait);
    EXPECT_EQ(e.capacity(), c.capacity) << c.pictureBytes << " bytes, at most " << c.maxPictures;
  }
}

TEST(EncoderThread, ALiveQueueThatIsFullLetsPicturesGoKeepsTheirSoundAndNeverWaits) {
  Seen seen;
  auto sink = std::make_unique<FakeSink>(seen);
  FakeSink& gate = *sink;
  gate.shut();  // the encoder cannot take anything: every push past the bound must still return
  const int n = 100;
  EncoderThread e(std::move(sink), kChannels, 8 * 4 * 4, 10, EncoderThread::WhenFull::Drop);
  ASSERT_EQ(e.capacity(), 10);
  EXPECT_TRUE(pushFrames(e, 0, n));
  EXPECT_EQ(e.dropped(), n - e.capacity());
  gate.open();
  ASSERT_TRUE(e.finish()) << e.error();
  // The first pictures were held; those after were let go, each in its own place, so the video
  // keeps its length and the sound every frame.
  std::vector<int> expected(n, -1);
  for (int k = 0; k < e.capacity(); ++k) expected[size_t(k)] = k;
  EXPECT_EQ(seen.pictures, expected);
  EXPECT_EQ(seen.audio, soundOfFrames(n));
}

TEST(EncoderThread, ALiveQueueHopelesslyBehindStopsWithAReasonAndClosesWhatItHas) {
  Seen seen;
  auto sink = std::make_unique<FakeSink>(seen);
  FakeSink& gate = *sink;
  gate.shut();
  EncoderThread e(std::move(sink), kChannels, 8 * 4 * 4, 4, EncoderThread::WhenFull::Drop);
  int taken = 0;
  while (taken < 10 * EncoderThread::kMaxBehindFrames && pushFrames(e, taken, 1)) ++taken;
  EXPECT_LE(taken, EncoderThread::kMaxBehindFrames + 1) << "the frames behind stay bounded";
  EXPECT_TRUE(e.failed());
  EXPECT_NE(e.error().find("追いつきません"), std::string::npos) << e.error();
  EXPECT_FALSE(pushFrames(e, taken, 1)) << "nothing is taken after";
  gate.open();
  EXPECT_FALSE(e.finish());
  EXPECT_TRUE(seen.finished) << "what reached the file is closed";
  EXPECT_FALSE(e.failedClosing());
}

TEST(EncoderThread, TheEncodersFailuresComeBackToTheCaller) {
  struct Case {
    const char* what;
    int failAt;
    bool failFinish;
    const char* error;
  };
  for (const Case c : {Case{"a full disk on the way", 5, false, "No space left"},
                       Case{"the closing", -1, true, "ファイルの終わり"}}) {
    SCOPED_TRACE(c.what);
    Seen seen;
    auto sink = std::make_unique<FakeSink>(seen);
    if (c.failAt >= 0) sink->failAt(c.failAt);
    if (c.failFinish) sink->failFinish();
    EncoderThread e(std::move(sink), kChannels, 8 * 4 * 4, 2, EncoderThread::WhenFull::Wait);
    // A waiting queue is never left waiting for room the failed encoder will not make.
    int taken = 0;
    while (taken < 200 && pushFrames(e, taken, 1)) ++taken;
    if (c.failAt >= 0) {
      EXPECT_LT(taken, 200) << "pushes stop being taken once the encoder failed";
      EXPECT_GE(taken, c.failAt);
    } else {
      EXPECT_EQ(taken, 200);
    }
    EXPECT_FALSE(e.finish());
    EXPECT_NE(e.error().find(c.error), std::string::npos) << e.error();
    EXPECT_EQ(e.failedClosing(), c.failFinish);
    EXPECT_TRUE(seen.finished) << "what was written is still closed, so it plays";
  }
}

// The live recorder on the board's thread, its encoder held shut: the recording goes on at the
// wall clock's pace, says it falls behind, and the file gets every frame's place and sound.
TEST(LiveRecorderEncoder, FallingBehindIsSaidAndTheVideoKeepsItsLength) {
  Seen seen;
  FakeSink* gate = nullptr;
  record::LiveRecorder live;
  live.setSinkFactory([&]() -> std::unique_ptr<record::VideoSink> {
    auto sink = std::make_unique<FakeSink>(seen);
    gate = sink.get();
    gate->shut();
    return sink;
  });
  QWidget panel;
  panel.resize(64, 32);
  int64_t said = 0;
  QObject::connect(&live, &record::LiveRecorder::fallingBehind, [&](int64_t dropped) { said = dropped; });
  ASSERT_EQ(live.start(QStringLiteral("/nonexistent/live.mp4"), {&panel}, 30), QString());
  QElapsedTimer t;
  t.start();
  while (said == 0 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GT(said, 0) << "the recorder says it lets pictures go";
  EXPECT_TRUE(live.recording());
  gate->open();
  EXPECT_EQ(live.stop(), QString());
  ASSERT_GT(live.frames(), 0);
  EXPECT_EQ(int64_t(seen.pictures.size()), live.frames()) << "every frame has its place";
  EXPECT_EQ(int64_t(seen.audio.size()), live.frames() * kSamplesPerFrame * kChannels);
  EXPECT_EQ(std::count(seen.pictures.begin(), seen.pictures.end(), -1), live.dropped());
  EXPECT_GE(live.dropped(), said);
}
