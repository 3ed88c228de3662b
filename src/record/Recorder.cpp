// Recorder: the frame loop, the waits it stands in for, and the picture of the board.
#include "record/Recorder.h"

#include "record/SinkModule.h"
#include "sound/Mixer.h"
#include "support/ApiLib.h"
#include "support/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace record {

namespace {
// A wait the board makes inside a frame (a synchronous chime) goes on for at most this long of
// recorded time: the board's own limit is longer, but a recording does not stall on it.
constexpr int kMaxWaitMs = 60000;
constexpr int kPicturesAhead = 8;
}  // namespace

Format FormatFor(const QString& path, bool lossless, QString* why) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (why) why->clear();
  if (suffix == QLatin1String("mkv")) return lossless ? Format::Lossless : Format::Mkv;
  if (suffix == QLatin1String("mp4") && !lossless) return Format::Mp4;
  if (why)
    *why = lossless ? QStringLiteral("劣化しない録画 (PNG と FLAC) は .mkv のファイルに書きます: 「%1」").arg(path)
                    : QStringLiteral("録画のファイル名は .mp4 か .mkv で終わります: 「%1」").arg(path);
  return Format::Mp4;
}

// The board's waits, while recording: the clock and the frames go on until the wait ends,
// exactly as the wall clock would go on while a real board waits.
class Recorder::Waits : public ApiLib::Waiter {
public:
  explicit Waits(Recorder& r) : r_(r) { ApiLib::setWaiter(this); }
  ~Waits() override { ApiLib::setWaiter(nullptr); }

  void wait(int ms) override {
    waitUntil([] { return false; }, ms, -1, 5);
  }
  int64_t msecs() const override { return r_.clock_.msecs(); }
  void waitUntil(const std::function<bool()>& done, int timeoutMs, int, int) override {
    const int64_t until = r_.clock_.msecs() + std::clamp(timeoutMs, 0, kMaxWaitMs);
    while (!done() && r_.clock_.msecs() < until && !r_.failed())
      if (!r_.step()) break;
  }

private:
  Recorder& r_;
};

Recorder::Recorder(SimulatedClock& clock, std::vector<QWidget*> parts, RecordOptions options)
    : clock_(clock), options_(std::move(options)) {
  for (QWidget* w : parts)
    if (w) parts_.emplace_back(w);
  if (options_.fps != 60) options_.fps = 30;
}

Recorder::~Recorder() {
  if (open_) finish();
  waits_.reset();
}

QImage Recorder::paint() {
  // Whatever the clock's calls posted (a deferred repaint, a queued signal) is done before the
  // picture is taken.
  QCoreApplication::sendPostedEvents();
  std::vector<QImage> pictures;
  int width = 0, height = 0;
  for (const QPointer<QWidget>& w : parts_) {
    if (!w) continue;
    QImage img(w->size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    width += img.width();
    height = std::max(height, img.height());
    pictures.push_back(std::move(img));
  }
  if (pictures.size() == 1) return pictures.front();
  QImage out(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  int x = 0;
  for (const QImage& img : pictures) {
    p.drawImage(x, 0, img);
    x += img.width();
  }
  return out;
}

QString Recorder::open() {
  if (parts_.empty()) return error_ = QStringLiteral("録画するものがありません");
  QString why;
  std::unique_ptr<VideoSink> sink = NewSink(&why);
  if (!sink) return error_ = why;
  // The owner may have put the mixer offline before the board started (its first sounds are
  // then part of the recording).
  if (!sound::Offline()) sound::OpenOffline();
  picture_ = paint();
  size_ = picture_.size();
  SinkSettings s;
  s.path = QFile::encodeName(options_.path).toStdString();
  s.format = options_.format;
  s.width = size_.width();
  s.height = size_.height();
  s.fps = options_.fps;
  s.sampleRate = sound::kDeviceRate;
  s.channels = sound::kDeviceChannels;
  if (!sink->open(s)) {
    error_ = QStringLiteral("録画を始められません (%1): %2").arg(options_.path, QString::fromStdString(sink->error()));
    return error_;
  }
  // A few pictures ahead of the encoder are enough to keep both threads busy.
  encoder_ = std::make_unique<EncoderThread>(std::move(sink), sound::kDeviceChannels, size_t(picture_.sizeInBytes()),
                                             kPicturesAhead, EncoderThread::WhenFull::Wait);
  open_ = true;
  waits_ = std::make_unique<Waits>(*this);
  return QString();
}

bool Recorder::step() {
  if (!open_ || failed()) return false;
  const int64_t k = frame_;
  // Everything due up to this frame's time, in order. A wait inside (a synchronous chime) makes
  // this frame and those after it itself; then this call has nothing left to make.
  ++depth_;
  const int64_t target = msOf(k);
  if (target > clock_.msecs()) clock_.advance(target - clock_.msecs());
  else clock_.advance(0);
  --depth_;
  if (frame_ != k || failed()) return !failed();

  picture_ = paint();
  if (picture_.size() != size_) {
    // A part that changed its size (a window resized by a setting) keeps the file's size.
    picture_ = picture_.copy(QRect(QPoint(), size_));
  }
  const int64_t samples = samplesOf(k + 1) - samplesOf(k);
  audio_.resize(size_t(samples) * sound::kDeviceChannels);
  sound::RenderOffline(audio_.data(), int(samples));
  ++frame_;
  if (!encoder_->push(picture_, audio_.data(), int(samples), frame_ % options_.fps == 0)) {
    error_ = QStringLiteral("録画を止めました (%1): %2。ここまでの映像は残っています。")
                 .arg(options_.path, QString::fromStdString(encoder_->error()));
    return false;
  }
  return true;
}

QString Recorder::finish() {
  if (!open_) return error_;
  open_ = false;
  waits_.reset();
  // Every frame handed over is encoded before the file is closed.
  if (encoder_ && !encoder_->finish() && error_.isEmpty()) {
    const QString why = QString::fromStdString(encoder_->error());
    // A failure the last frames met on their way (a disk that filled) is the stop it is.
    error_ = encoder_->failedClosing()
                 ? QStringLiteral("録画を閉じられません (%1): %2").arg(options_.path, why)
                 : QStringLiteral("録画を止めました (%1): %2。ここまでの映像は残っています。").arg(options_.path, why);
  }
  encoder_.reset();
  sound::CloseAudio();
  return error_;
}

}  // namespace record
