// Recorder: a ride to a video file, one frame at a time. The board's clock is a simulated one
// that only the recorder moves: for each frame it moves the clock to the frame's time (every
// timer of the ride, the strip's roll and the timetable falling due on the way), paints the
// panel (and the console beside it) at the chosen zoom, and mixes exactly that frame's sound
// offline. Where the board itself waits (a synchronous chime), the recorder goes on making
// frames inside that wait, as the wall clock would go on. Nothing depends on how fast the
// machine is: a slow synthesiser makes the render take longer, never the ride run ahead of it.
// The encoding runs on a thread of its own beside the painting, and every frame reaches the file.
#pragma once

#include "record/EncoderThread.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class SimulatedClock;

namespace record {

struct RecordOptions {
  QString path;
  Format format = Format::Mp4;
  int fps = 30;   // 30 or 60
  int zoom = 1;   // the panel's own zoom, 1..6, drawn anew (not stretched)
};

// The format a file name asks for: ".mp4" (H.264 + AAC), ".mkv" (the same in Matroska, or
// PNG + FLAC when `lossless`). Empty `why` on success.
Format FormatFor(const QString& path, bool lossless, QString* why);

class Recorder {
public:
  // `parts` are painted side by side, top-aligned, in order (the panel, then the console).
  Recorder(SimulatedClock& clock, std::vector<QWidget*> parts, RecordOptions options);
  ~Recorder();

  // Opens the encoder module and the file and puts the mixer offline; the reason it cannot,
  // empty on success. The file must not exist or be one the caller agreed to replace.
  QString open();
  // One frame: the clock to its time, the picture, its sound. False once the recording failed
  // (a full disk): error() says why and what was written stays playable.
  bool step();
  // Drains and closes the file; the reason it failed, empty on success.
  QString finish();

  // The frame being made now (the number the ride log gives a step), from 0.
  int64_t frame() const { return frame_; }
  // The clock's time, in milliseconds from the start, at which frame `k` shows the board.
  int64_t msOf(int64_t k) const { return k * 1000 / options_.fps; }
  int64_t samplesOf(int64_t k) const { return k * 48000 / options_.fps; }
  const QString& error() const { return error_; }
  bool failed() const { return !error_.isEmpty(); }
  QSize frameSize() const { return size_; }
  const RecordOptions& options() const { return options_; }
  // The last picture made (for a preview or a test).
  const QImage& lastPicture() const { return picture_; }

private:
  class Waits;
  QImage paint();

  SimulatedClock& clock_;
  std::vector<QPointer<QWidget>> parts_;
  RecordOptions options_;
  std::unique_ptr<EncoderThread> encoder_;
  std::unique_ptr<Waits> waits_;
  QImage picture_;
  QSize size_;
  std::vector<int16_t> audio_;
  int64_t frame_ = 0;
  int depth_ = 0;
  bool open_ = false;
  QString error_;
};

}  // namespace record
