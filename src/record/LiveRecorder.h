// LiveRecorder: "録画中", the board recorded as the operator drives it, on the wall clock: every
// frame the panel as it is now, and the sound the device mixed meanwhile. The file is fragmented
// MP4 written out every second, so a board that is killed leaves a video that plays up to its
// last second; a board that ends closes it whole. The board's thread only paints the picture and
// hands it to the encoder's own thread; when the encoder cannot keep up, pictures are let go (the
// sound is kept, the video keeps its length) and the recorder says so, rather than hold the board
// or fill the memory.
#pragma once

#include "record/EncoderThread.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace record {

class LiveRecorder : public QObject {
  Q_OBJECT
public:
  explicit LiveRecorder(QObject* parent = nullptr);
  ~LiveRecorder() override;

  // Starts recording `parts` side by side into `path` (.mp4 or .mkv) at `fps`; the reason it
  // cannot, empty on success. The caller has made sure the file may be written.
  QString start(const QString& path, std::vector<QWidget*> parts, int fps = 30);
  // Closes the file; the reason that failed, empty on success.
  QString stop();
  // Where the encoder comes from: the recorder's module unless a test gives its own.
  void setSinkFactory(std::function<std::unique_ptr<VideoSink>()> factory) { sinkFactory_ = std::move(factory); }
  bool recording() const { return encoder_ != nullptr; }
  int64_t frames() const { return frame_; }
  // Pictures of this recording (or the last one) let go because the encoder fell behind.
  int64_t dropped() const { return dropped_; }
  const QString& path() const { return path_; }

signals:
  // Recording started or stopped (a full disk stops it: `why` says so).
  void stateChanged(bool recording, const QString& why);
  // The encoder fell behind and `dropped` pictures (in all) were let go; at most once a second.
  void fallingBehind(int64_t dropped);

private:
  void tick();
  void end(const QString& why);
  QImage paint() const;
  static void tap(const int16_t* interleaved, int frames, void* user);

  std::vector<QPointer<QWidget>> parts_;
  std::function<std::unique_ptr<VideoSink>()> sinkFactory_;
  std::unique_ptr<EncoderThread> encoder_;
  QTimer timer_;
  QElapsedTimer clock_;
  QImage picture_;
  QSize size_;
  QString path_;
  int fps_ = 30;
  int64_t frame_ = 0;
  int64_t dropped_ = 0, droppedSaid_ = 0, saidAtMs_ = 0;
  std::vector<int16_t> audio_;

  // What the device mixed, from its thread to ours: one writer, one reader, no lock.
  std::vector<int16_t> ring_;
  std::atomic<int64_t> written_{0}, read_{0};  // samples, ever
};

}  // namespace record
