// A user's panel picture, as the backlight switch reads it: a 4032 x 3024 phone photo decoded
// for the first time (only the part the panel shows), switched to again (from the kept
// pictures), and beside them the reference, a plain decode of the whole photo with Qt's reader,
// which is what every switch cost before.
#include "ride/Backlight.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString& photo() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath(QStringLiteral("photo.jpg"));
    QImage img(4032, 3024, QImage::Format_RGB32);
    QPainter g(&img);
    for (int y = 0; y < img.height(); y += 48)
      for (int x = 0; x < img.width(); x += 48)
        g.fillRect(x, y, 48, 48, QColor((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    g.end();
    img.save(p, "JPEG", 90);
    return p;
  }();
  return path;
}

}  // namespace

static void BM_FacePictureFirstRead(benchmark::State& state) {
  const QString& file = photo();
  for (auto _ : state) {
    Backlight::ForgetFacePictures();
    benchmark::DoNotOptimize(Backlight::ReadFacePicture(file));
  }
}
BENCHMARK(BM_FacePictureFirstRead)->Unit(benchmark::kMillisecond);

static void BM_FacePictureSwitchBack(benchmark::State& state) {
  const QString& file = photo();
  Backlight::ForgetFacePictures();
  Backlight::ReadFacePicture(file);
  for (auto _ : state) benchmark::DoNotOptimize(Backlight::ReadFacePicture(file));
}
BENCHMARK(BM_FacePictureSwitchBack)->Unit(benchmark::kMillisecond);

// Reference: the whole photo through Qt's reader.
static void BM_PlainWholeDecode(benchmark::State& state) {
  const QString& file = photo();
  for (auto _ : state) {
    QImageReader reader(file);
    benchmark::DoNotOptimize(reader.read());
  }
}
BENCHMARK(BM_PlainWholeDecode)->Unit(benchmark::kMillisecond);
