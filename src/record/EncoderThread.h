// EncoderThread: the recorder's encoder on a thread of its own. The interface thread paints each
// frame (widgets are painted there) and hands the picture and its sound over; the colour
// conversion, the compression and the file happen here, off the board's thread. The queue between
// the two is bounded in pictures and in bytes, so a recording never grows without bound: when it
// is full, a recording that must keep every frame waits for the encoder, and a live one lets the
// picture go (the one before stays on screen a frame longer) and counts it, so it can say so.
#pragma once

#include "record/VideoSink.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace record {

class EncoderThread {
public:
  enum class WhenFull {
    Wait,  // every frame reaches the file: the caller waits for room
    Drop,  // the caller never waits: the picture is let go, its sound kept
  };

  // Takes an opened sink, whose sound has `channels` channels. At most `maxPictures` pictures of
  // `pictureBytes` each are held at once, and never more than kQueueBytes of them (but always two).
  EncoderThread(std::unique_ptr<VideoSink> sink, int channels, size_t pictureBytes, int maxPictures,
                WhenFull whenFull);
  // Finishes the file if finish() was not called.
  ~EncoderThread();
  EncoderThread(const EncoderThread&) = delete;
  EncoderThread& operator=(const EncoderThread&) = delete;

  static constexpr size_t kQueueBytes = size_t(64) << 20;
  // What a dropping queue holds of frames whose pictures went, before it gives up: the encoder is
  // then this many frames behind (a disk that hangs, a machine far too slow).
  static constexpr int kMaxBehindFrames = 600;

  // One frame: its picture (QImage::Format_RGB32 of the opened size; shared, not copied, so the
  // caller must not paint into it afterwards) and `frames` of interleaved sound. With `flushAfter`
  // what was encoded up to this frame reaches the file. False once the encoder has failed (or a
  // dropping queue is hopelessly behind): error() says why and nothing more is taken.
  bool push(const QImage& picture, const int16_t* samples, int frames, bool flushAfter);
  // Encodes everything still queued, drains the codecs and closes the file; false when that or
  // anything before failed. Waits for the encoder; only the first call does anything.
  bool finish();

  bool failed() const;
  // Whether all went well until the file was closed, and the closing failed.
  bool failedClosing() const;
  // Why the encoder failed, in the user's words (UTF-8); empty while all is well.
  std::string error() const;
  // Pictures let go because the queue was full.
  int64_t dropped() const;
  int capacity() const { return capacity_; }
  // The most pictures that were ever held at once.
  int mostHeld() const;

private:
  struct Item {
    QImage picture;  // null: dropped, the one before shows a frame longer
    std::vector<int16_t> audio;
    int frames = 0;
    bool flush = false;
  };
  void run();
  void fail(const std::string& why);

  std::unique_ptr<VideoSink> sink_;
  const int channels_;
  const int capacity_;
  const WhenFull whenFull_;
  mutable std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Item> queue_;
  int pictures_ = 0;  // queued items with a picture
  int mostHeld_ = 0;
  int64_t dropped_ = 0;
  bool closing_ = false;
  bool failed_ = false;
  bool finished_ = false;
  bool failedClosing_ = false;
  std::string error_;
  std::thread thread_;
};

}  // namespace record
