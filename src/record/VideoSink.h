// VideoSink: what the recorder hands its frames and sound to. The encoder behind it lives in a
// module of its own (libk31_record.so, linked with FFmpeg) that is opened the first time a ride
// is recorded, so a board that never records never loads the video libraries. Only plain C++
// types cross that boundary.
#pragma once

#include <cstdint>
#include <string>

namespace record {

enum class Format {
  Mp4,       // H.264 and AAC in fragmented MP4: plays up to the last second written
  Mkv,       // H.264 and AAC in Matroska
  Lossless,  // PNG frames and FLAC in Matroska, for editors
};

struct SinkSettings {
  std::string path;  // UTF-8
  Format format = Format::Mp4;
  int width = 0, height = 0;  // the picture's own size; padded where the codec needs it
  int fps = 30;
  int sampleRate = 48000;
  int channels = 2;
};

class VideoSink {
public:
  virtual ~VideoSink() = default;
  // Creates the file (which the caller has made sure may be written) and writes its header.
  virtual bool open(const SinkSettings& settings) = 0;
  // One picture, 32-bit 0xAARRGGBB pixels (QImage::Format_RGB32) of the opened size.
  virtual bool addFrame(const uint8_t* pixels, int bytesPerLine) = 0;
  // A picture that did not come (a live recording that fell behind): the one before stays on
  // screen a frame longer, and the next picture comes at its own time.
  virtual bool skipFrame() = 0;
  // Interleaved 16-bit samples at the opened rate and channel count.
  virtual bool addAudio(const int16_t* samples, int frames) = 0;
  // What was written so far reaches the file now (a recording that may be killed).
  virtual void flush() = 0;
  // Drains the encoders and writes the trailer. After a failure, what reached the file stays
  // as it is (fragmented, so it plays up to there).
  virtual bool finish() = 0;
  // Why the last call failed, in the user's words (UTF-8).
  virtual std::string error() const = 0;
  // Bytes written to the file so far.
  virtual int64_t bytesWritten() const = 0;
};

}  // namespace record

// The module's one entry point: a new sink, owned by the caller.
extern "C" record::VideoSink* k31_record_new_sink();
