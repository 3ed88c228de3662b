// EncoderThread: one thread per recording, fed through a bounded queue.
#include "record/EncoderThread.h"

#include <algorithm>

namespace record {

EncoderThread::EncoderThread(std::unique_ptr<VideoSink> sink, int channels, size_t pictureBytes, int maxPictures,
                             WhenFull whenFull)
    : sink_(std::move(sink)),
      channels_(std::max(channels, 1)),
      capacity_(int(std::clamp<size_t>(kQueueBytes / std::max<size_t>(pictureBytes, 1), 2,
                                       size_t(std::max(maxPictures, 2))))),
      whenFull_(whenFull) {
  thread_ = std::thread([this] { run(); });
}

EncoderThread::~EncoderThread() { finish(); }

void EncoderThread::fail(const std::string& why) {
  // Called with the lock held.
  if (!failed_) error_ = why;
  failed_ = true;
}

bool EncoderThread::push(const QImage& picture, const int16_t* samples, int frames, bool flushAfter) {
  Item item;
  item.frames = std::max(frames, 0);
  if (samples && item.frames > 0) item.audio.assign(samples, samples + size_t(item.frames) * size_t(channels_));
  item.flush = flushAfter;
  std::unique_lock<std::mutex> lock(mutex_);
  if (failed_ || closing_) return false;
  if (whenFull_ == WhenFull::Wait) {
    room_.wait(lock, [this] { return pictures_ < capacity_ || failed_; });
    if (failed_) return false;
  }
  if (pictures_ < capacity_) {
    item.picture = picture;
    ++pictures_;
    mostHeld_ = std::max(mostHeld_, pictures_);
  } else {
    ++dropped_;
    if (int64_t(queue_.size()) >= kMaxBehindFrames) {
      fail("録画の書き出しが追いつきません (" + std::to_string(queue_.size()) + " こま遅れています)");
      queue_.clear();
      pictures_ = 0;
      room_.notify_all();
      return false;
    }
  }
  queue_.push_back(std::move(item));
  lock.unlock();
  work_.notify_one();
  return true;
}

void EncoderThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;  // closing, and all is done
    Item item = std::move(queue_.front());
    queue_.pop_front();
    const bool hadPicture = !item.picture.isNull();
    lock.unlock();

    // The sink belongs to this thread while it runs: the interface thread touches it only after.
    bool ok = hadPicture ? sink_->addFrame(item.picture.constBits(), int(item.picture.bytesPerLine()))
                         : sink_->skipFrame();
    if (ok && item.frames > 0) ok = sink_->addAudio(item.audio.data(), item.frames);
    if (ok && item.flush) sink_->flush();
    std::string why;
    if (!ok || !sink_->error().empty()) {
      why = sink_->error();
      if (why.empty()) why = "映像を書き出せません";
    }
    item.picture = QImage();  // let go before the room is counted

    lock.lock();
    if (hadPicture && pictures_ > 0) --pictures_;
    if (!why.empty()) {
      fail(why);
      // What is still queued cannot be written after this: let it go, and no one waits for room.
      queue_.clear();
      pictures_ = 0;
    }
    room_.notify_all();
  }
}

bool EncoderThread::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return !failed_;
    finished_ = true;
    closing_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
  // The thread has ended: the sink is ours again. A sink that failed keeps what reached the file.
  const bool closed = sink_->finish();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!closed && !failed_) {
    fail(sink_->error().empty() ? "映像のファイルを閉じられません" : sink_->error());
    failedClosing_ = true;
  }
  return !failed_;
}

bool EncoderThread::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

std::string EncoderThread::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

bool EncoderThread::failedClosing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failedClosing_;
}

int64_t EncoderThread::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

int EncoderThread::mostHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mostHeld_;
}

}  // namespace record
