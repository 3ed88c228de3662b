// LiveRecorder: frames on a wall-clock timer, the device's mix through the mixer's tap.
#include "record/LiveRecorder.h"

#include "record/Recorder.h"
#include "record/SinkModule.h"
#include "sound/Mixer.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

namespace record {

namespace {
constexpr int kRingSeconds = 4;
// Sound more than this far ahead of the pictures (the device ran while the interface thread was
// held up) is let go, so the two stay together.
constexpr int kMaxAheadMs = 250;
}  // namespace

LiveRecorder::LiveRecorder(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &LiveRecorder::tick);
}

LiveRecorder::~LiveRecorder() { stop(); }

QImage LiveRecorder::paint() const {
  int width = 0, height = 0;
  for (const QPointer<QWidget>& w : parts_)
    if (w) width += w->width(), height = std::max(height, w->height());
  QImage out(std::max(width, 2), std::max(height, 2), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  int x = 0;
  for (const QPointer<QWidget>& w : parts_) {
    if (!w) continue;
    QImage img(w->size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    p.drawImage(x, 0, img);
    x += img.width();
  }
  return out;
}

QString LiveRecorder::start(const QString& path, std::vector<QWidget*> parts, int fps) {
  if (recording()) return QStringLiteral("もう録画しています");
  parts_.clear();
  for (QWidget* w : parts)
    if (w) parts_.emplace_back(w);
  fps_ = fps == 60 ? 60 : 30;
  QString why;
  const Format format = FormatFor(path, false, &why);
  if (!why.isEmpty()) return why;
  std::unique_ptr<VideoSink> sink = sinkFactory_ ? sinkFactory_() : NewSink(&why);
  if (!sink) return why.isEmpty() ? QStringLiteral("録画の部品がありません") : why;
  picture_ = paint();
  size_ = picture_.size();
  SinkSettings s;
  s.path = QFile::encodeName(path).toStdString();
  s.format = format;
  s.width = size_.width();
  s.height = size_.height();
  s.fps = fps_;
  s.sampleRate = sound::kDeviceRate;
  s.channels = sound::kDeviceChannels;
  if (!sink->open(s)) return QStringLiteral("録画を始められません (%1): %2").arg(path, QString::fromStdString(sink->error()));
  // Half a second of pictures may wait for the encoder; past that they are let go.
  encoder_ = std::make_unique<EncoderThread>(std::move(sink), sound::kDeviceChannels,
                                             size_t(picture_.sizeInBytes()), fps_ / 2, EncoderThread::WhenFull::Drop);
  path_ = path;
  frame_ = 0;
  dropped_ = droppedSaid_ = 0;
  ring_.assign(size_t(sound::kDeviceRate) * sound::kDeviceChannels * kRingSeconds, 0);
  written_ = 0;
  read_ = 0;
  sound::SetMixTap(&LiveRecorder::tap, this);
  clock_.start();
  timer_.start(1000 / fps_);
  emit stateChanged(true, QString());
  return QString();
}

void LiveRecorder::tap(const int16_t* interleaved, int frames, void* user) {
  auto* self = static_cast<LiveRecorder*>(user);
  const int64_t n = int64_t(frames) * sound::kDeviceChannels;
  const int64_t w = self->written_.load(std::memory_order_relaxed);
  const int64_t cap = int64_t(self->ring_.size());
  if (w + n - self->read_.load(std::memory_order_acquire) > cap) return;  // the reader fell behind: dropped
  for (int64_t i = 0; i < n; ++i) self->ring_[size_t((w + i) % cap)] = interleaved[i];
  self->written_.store(w + n, std::memory_order_release);
}

void LiveRecorder::tick() {
  if (!encoder_) return;
  const int64_t due = clock_.elapsed() * fps_ / 1000 + 1;
  picture_ = paint();
  if (picture_.size() != size_) picture_ = picture_.copy(QRect(QPoint(), size_));
  const int64_t cap = int64_t(ring_.size());
  bool ok = true;
  // Frames the timer missed (a busy interface thread) repeat the picture: the video keeps the
  // wall clock's length.
  while (ok && frame_ < due) {
    const int64_t samples = (frame_ + 1) * sound::kDeviceRate / fps_ - frame_ * sound::kDeviceRate / fps_;
    const int64_t want = samples * sound::kDeviceChannels;
    audio_.assign(size_t(want), 0);
    int64_t r = read_.load(std::memory_order_relaxed);
    const int64_t avail = written_.load(std::memory_order_acquire) - r;
    const int64_t take = std::min(avail, want);
    for (int64_t i = 0; i < take; ++i) audio_[size_t(i)] = ring_[size_t((r + i) % cap)];
    r += take;
    const int64_t ahead = avail - take;
    const int64_t limit = int64_t(sound::kDeviceRate) * sound::kDeviceChannels * kMaxAheadMs / 1000;
    if (ahead > limit) r += (ahead - limit) / sound::kDeviceChannels * sound::kDeviceChannels;
    read_.store(r, std::memory_order_release);
    ++frame_;
    ok = encoder_->push(picture_, audio_.data(), int(samples), frame_ % fps_ == 0);
  }
  if (!ok) {
    end(QStringLiteral("録画を止めました (%1): %2。ここまでの映像は残っています。")
            .arg(path_, QString::fromStdString(encoder_->error())));
    return;
  }
  dropped_ = encoder_->dropped();
  if (dropped_ > droppedSaid_ && (droppedSaid_ == 0 || clock_.elapsed() - saidAtMs_ >= 1000)) {
    droppedSaid_ = dropped_;
    saidAtMs_ = clock_.elapsed();
    emit fallingBehind(dropped_);
  }
}

void LiveRecorder::end(const QString& why) {
  timer_.stop();
  sound::SetMixTap(nullptr, nullptr);
  encoder_->finish();
  dropped_ = encoder_->dropped();
  encoder_.reset();
  emit stateChanged(false, why);
}

QString LiveRecorder::stop() {
  if (!encoder_) return QString();
  timer_.stop();
  sound::SetMixTap(nullptr, nullptr);
  QString why;
  if (!encoder_->finish())
    why = QStringLiteral("録画を閉じられません (%1): %2").arg(path_, QString::fromStdString(encoder_->error()));
  dropped_ = encoder_->dropped();
  encoder_.reset();
  emit stateChanged(false, why);
  return why;
}

}  // namespace record
