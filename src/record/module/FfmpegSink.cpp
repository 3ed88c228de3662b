// FfmpegSink: the recorder's encoder, in a module of its own that links FFmpeg's libraries:
// H.264 + AAC in fragmented MP4 (a fragment a second, so a recording cut off by a full disk or a
// kill plays up to its last second), the same in Matroska, or PNG + FLAC in Matroska.
#include "record/VideoSink.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string describe(int err) {
  if (err == AVERROR(ENOSPC)) return "ディスクがいっぱいです";
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

class FfmpegSink final : public record::VideoSink {
public:
  ~FfmpegSink() override { release(); }

  bool open(const record::SinkSettings& s) override {
    settings_ = s;
    // The libraries' own chatter is not the board's: errors come back through error().
    av_log_set_level(AV_LOG_ERROR);
    if (s.width <= 0 || s.height <= 0 || s.width > 16384 || s.height > 16384 || s.fps <= 0 ||
        s.fps > 240 || s.sampleRate <= 0 || s.channels < 1 || s.channels > 2)
      return fail("録画の大きさか速さが範囲の外です");
    const bool lossless = s.format == record::Format::Lossless;
    const char* muxer = s.format == record::Format::Mp4 ? "mp4" : "matroska";
    int err = avformat_alloc_output_context2(&fmt_, nullptr, muxer, s.path.c_str());
    if (err < 0 || !fmt_) return fail("出力の形式を用意できません: " + describe(err));

    // ---- video
    const AVCodec* vcodec = nullptr;
    if (lossless) {
      vcodec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    } else {
      vcodec = avcodec_find_encoder_by_name("libx264");
      if (!vcodec) vcodec = avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (!vcodec) return fail(lossless ? "PNG の符号器がありません" : "H.264 の符号器がありません");
    // 4:2:0 takes even sizes only: an odd edge gets one black line rather than a refusal.
    width_ = lossless ? s.width : (s.width + 1) & ~1;
    height_ = lossless ? s.height : (s.height + 1) & ~1;
    video_ = avcodec_alloc_context3(vcodec);
    if (!video_) return fail("メモリーが足りません");
    video_->width = width_;
    video_->height = height_;
    video_->time_base = AVRational{1, s.fps};
    video_->framerate = AVRational{s.fps, 1};
    video_->pix_fmt = lossless ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;
    video_->gop_size = s.fps;  // a key frame, and so a fragment, every second
    // No B-frames: a fragment holds no reordering offset, so the first frame is at time 0.
    video_->max_b_frames = 0;
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* vopts = nullptr;
    if (!lossless) {
      av_dict_set(&vopts, "preset", "veryfast", 0);
      av_dict_set(&vopts, "crf", "18", 0);
      // Sharp segment edges and dot-matrix glyphs: no psycho-visual smearing.
      av_dict_set(&vopts, "tune", "animation", 0);
    }
    err = avcodec_open2(video_, vcodec, &vopts);
    av_dict_free(&vopts);
    if (err < 0) return fail("映像の符号器を開けません: " + describe(err));
    vstream_ = avformat_new_stream(fmt_, nullptr);
    if (!vstream_) return fail("メモリーが足りません");
    vstream_->time_base = video_->time_base;
    avcodec_parameters_from_context(vstream_->codecpar, video_);
    sws_ = sws_getContext(width_, height_, AV_PIX_FMT_BGRA, width_, height_, video_->pix_fmt,
                          SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws_) return fail("映像の変換を用意できません");
    padded_.assign(size_t(width_) * size_t(height_) * 4, 0);
    frame_ = av_frame_alloc();
    if (!frame_) return fail("メモリーが足りません");
    frame_->format = video_->pix_fmt;
    frame_->width = width_;
    frame_->height = height_;
    if (av_frame_get_buffer(frame_, 0) < 0) return fail("メモリーが足りません");

    // ---- audio
    const AVCodec* acodec = avcodec_find_encoder(lossless ? AV_CODEC_ID_FLAC : AV_CODEC_ID_AAC);
    if (!acodec) return fail(lossless ? "FLAC の符号器がありません" : "AAC の符号器がありません");
    audio_ = avcodec_alloc_context3(acodec);
    if (!audio_) return fail("メモリーが足りません");
    audio_->sample_rate = s.sampleRate;
    av_channel_layout_default(&audio_->ch_layout, s.channels);
    audio_->sample_fmt = lossless ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    audio_->time_base = AVRational{1, s.sampleRate};
    if (!lossless) audio_->bit_rate = 192000;
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    err = avcodec_open2(audio_, acodec, nullptr);
    if (err < 0) return fail("音声の符号器を開けません: " + describe(err));
    astream_ = avformat_new_stream(fmt_, nullptr);
    if (!astream_) return fail("メモリーが足りません");
    astream_->time_base = audio_->time_base;
    avcodec_parameters_from_context(astream_->codecpar, audio_);
    audioFrameSize_ = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    aframe_ = av_frame_alloc();
    if (!aframe_) return fail("メモリーが足りません");
    packet_ = av_packet_alloc();
    if (!packet_) return fail("メモリーが足りません");

    // ---- the file
    err = avio_open(&fmt_->pb, s.path.c_str(), AVIO_FLAG_WRITE);
    if (err < 0) return fail("ファイルを作れません: " + describe(err));
    AVDictionary* mopts = nullptr;
    if (s.format == record::Format::Mp4)
      av_dict_set(&mopts, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    else
      av_dict_set(&mopts, "cluster_time_limit", "1000", 0);
    err = avformat_write_header(fmt_, &mopts);
    av_dict_free(&mopts);
    if (err < 0) return fail("ファイルの頭を書けません: " + describe(err));
    opened_ = true;
    return true;
  }

  bool addFrame(const uint8_t* pixels, int bytesPerLine) override {
    if (!opened_ || failed_) return false;
    if (!pixels || bytesPerLine < settings_.width * 4) return fail("映像のこまが正しくありません");
    for (int y = 0; y < settings_.height; ++y)
      std::memcpy(padded_.data() + size_t(y) * size_t(width_) * 4, pixels + size_t(y) * size_t(bytesPerLine),
                  size_t(settings_.width) * 4);
    if (av_frame_make_writable(frame_) < 0) return fail("メモリーが足りません");
    const uint8_t* src[1] = {padded_.data()};
    const int srcStride[1] = {width_ * 4};
    sws_scale(sws_, src, srcStride, 0, height_, frame_->data, frame_->linesize);
    frame_->pts = videoPts_++;
    return send(video_, vstream_, frame_);
  }

  bool skipFrame() override {
    if (!opened_ || failed_) return false;
    ++videoPts_;
    return true;
  }

  bool addAudio(const int16_t* samples, int frames) override {
    if (!opened_ || failed_) return false;
    if (frames <= 0) return true;
    pending_.insert(pending_.end(), samples, samples + size_t(frames) * size_t(settings_.channels));
    const size_t per = size_t(audioFrameSize_) * size_t(settings_.channels);
    size_t at = 0;
    while (pending_.size() - at >= per) {
      if (!sendAudio(pending_.data() + at, audioFrameSize_)) return false;
      at += per;
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(at));
    return true;
  }

  void flush() override {
    if (fmt_ && fmt_->pb && !failed_) {
      // The muxer's fragment so far, then avio's buffer, to the file.
      av_write_frame(fmt_, nullptr);
      avio_flush(fmt_->pb);
      if (fmt_->pb->error < 0) fail("書き込めません: " + describe(fmt_->pb->error));
    }
  }

  bool finish() override {
    if (!opened_) return false;
    bool ok = !failed_;
    if (ok && !pending_.empty()) {
      // The last piece of sound, shorter than a codec frame (AAC and FLAC take that at the end).
      ok = sendAudio(pending_.data(), int(pending_.size() / size_t(settings_.channels)));
      pending_.clear();
    }
    if (ok) ok = send(video_, vstream_, nullptr) && send(audio_, astream_, nullptr);
    if (ok) {
      const int err = av_write_trailer(fmt_);
      if (err < 0) ok = fail("ファイルの終わりを書けません: " + describe(err));
    }
    if (fmt_ && fmt_->pb) {
      avio_flush(fmt_->pb);
      if (ok && fmt_->pb->error < 0) ok = fail("書き込めません: " + describe(fmt_->pb->error));
    }
    opened_ = false;
    release();
    return ok;
  }

  std::string error() const override { return error_; }
  int64_t bytesWritten() const override { return fmt_ && fmt_->pb ? avio_tell(fmt_->pb) : written_; }

private:
  bool fail(const std::string& why) {
    if (!failed_) error_ = why;
    failed_ = true;
    return false;
  }

  bool sendAudio(const int16_t* samples, int frames) {
    aframe_->nb_samples = frames;
    aframe_->format = audio_->sample_fmt;
    aframe_->sample_rate = audio_->sample_rate;
    av_channel_layout_copy(&aframe_->ch_layout, &audio_->ch_layout);
    if (av_frame_get_buffer(aframe_, 0) < 0) return fail("メモリーが足りません");
    const int ch = settings_.channels;
    if (audio_->sample_fmt == AV_SAMPLE_FMT_S16) {
      std::memcpy(aframe_->data[0], samples, size_t(frames) * size_t(ch) * sizeof(int16_t));
    } else {
      for (int c = 0; c < ch; ++c) {
        float* out = reinterpret_cast<float*>(aframe_->data[c]);
        for (int i = 0; i < frames; ++i) out[i] = float(samples[i * ch + c]) / 32768.0f;
      }
    }
    aframe_->pts = audioPts_;
    audioPts_ += frames;
    const bool ok = send(audio_, astream_, aframe_);
    av_frame_unref(aframe_);
    return ok;
  }

  bool send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    int err = avcodec_send_frame(codec, frame);
    if (err < 0 && err != AVERROR_EOF) return fail("符号化できません: " + describe(err));
    for (;;) {
      err = avcodec_receive_packet(codec, packet_);
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
      if (err < 0) return fail("符号化できません: " + describe(err));
      if (packet_->duration == 0 && codec == video_) packet_->duration = 1;  // one frame
      av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
      packet_->stream_index = stream->index;
      err = av_interleaved_write_frame(fmt_, packet_);
      if (err < 0) return fail("書き込めません: " + describe(err));
      if (fmt_->pb && fmt_->pb->error < 0) return fail("書き込めません: " + describe(fmt_->pb->error));
    }
  }

  void release() {
    if (fmt_) {
      if (fmt_->pb) {
        written_ = avio_tell(fmt_->pb);
        avio_closep(&fmt_->pb);
      }
      avformat_free_context(fmt_);
      fmt_ = nullptr;
    }
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_frame_free(&frame_);
    av_frame_free(&aframe_);
    av_packet_free(&packet_);
    if (sws_) sws_freeContext(sws_);
    sws_ = nullptr;
  }

  record::SinkSettings settings_;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* vstream_ = nullptr;
  AVStream* astream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* aframe_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  std::vector<uint8_t> padded_;
  std::vector<int16_t> pending_;
  int width_ = 0, height_ = 0;
  int audioFrameSize_ = 1024;
  int64_t videoPts_ = 0, audioPts_ = 0;
  int64_t written_ = 0;
  bool opened_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) record::VideoSink* k31_record_new_sink() {
  return new FfmpegSink;
}
