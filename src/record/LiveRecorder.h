// LiveRecorder: "録画中", the board recorded as the operator drives it, on the wall clock: every
// frame the panel as it is now, and the sound the device mixed meanwhile. The file is fragmented
// MP4 written out every second, so a board that is killed leaves a video that plays up to its
// last second; a board that ends closes it whole.
#pragma once

#include "record/VideoSink.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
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
  bool recording() const { return sink_ != nullptr; }
  int64_t frames() const { return frame_; }
  const QString& path() const { return path_; }

signals:
  // Recording started or stopped (a full disk stops it: `why` says so).
  void stateChanged(bool recording, const QString& why);

private:
  void tick();
  QImage paint() const;
  static void tap(const int16_t* interleaved, int frames, void* user);

  std::vector<QPointer<QWidget>> parts_;
  std::unique_ptr<VideoSink> sink_;
  QTimer timer_;
  QElapsedTimer clock_;
  QImage picture_;
  QSize size_;
  QString path_;
  int fps_ = 30;
  int64_t frame_ = 0;
  std::vector<int16_t> audio_;

  // What the device mixed, from its thread to ours: one writer, one reader, no lock.
  std::vector<int16_t> ring_;
  std::atomic<int64_t> written_{0}, read_{0};  // samples, ever
};

}  // namespace record
