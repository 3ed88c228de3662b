// Ticket plug-in costs: reading a plug-in, the cached look-up the display update makes on every
// step, and drawing a ticket; beside them a bare QPainter text draw of the same size.
#include "plugin/SeirikenPlugin.h"
#include "plugin/SeirikenRender.h"
#include "support/Fonts.h"
#include "plugin/KVP4Plugin.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Drawing text needs a GUI application; the benchmark binary may not have made one.
QString Sample(const char* name) {
  return QStringLiteral(K31_SOURCE_DIR "/data/plugins/") + QLatin1String(name);
}

QByteArray Bytes(const char* name) {
  QFile f(Sample(name));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

Seiriken::TicketFields Fields() {
  Seiriken::TicketFields f;
  f.Teimei = QStringLiteral("市役所前");
  f.Date = QStringLiteral("12-24-2026");
  f.Time = QStringLiteral("09:05:07");
  f.Keitou = 12;
  f.SeiriNum = 5;
  f.RecordNo = 5;
  f.CorpIndex = 1;
  return f;
}

void BM_ParseBarcodePlugin(benchmark::State& state) {
  const QByteArray bytes = Bytes("Barcode.4SP");
  for (auto _ : state) benchmark::DoNotOptimize(Seiriken::Parse(bytes));
}
BENCHMARK(BM_ParseBarcodePlugin);

void BM_GetPlgInfoCached(benchmark::State& state) {
  const QString path = Sample("Barcode.4SP");
  PlgInfo info{};
  KV4_GetPlgInfo(path, info);
  for (auto _ : state) benchmark::DoNotOptimize(KV4_GetPlgInfo(path, info));
}
BENCHMARK(BM_GetPlgInfoCached);

void BM_DrawTicket(benchmark::State& state, const char* name, int height) {
  const auto r = Seiriken::Load(Sample(name));
  QImage img(220, height, QImage::Format_RGB32);
  const auto fields = Fields();
  for (auto _ : state) {
    QPainter g(&img);
    Seiriken::RenderTicket(*r.plugin, g, fields);
  }
}
BENCHMARK_CAPTURE(BM_DrawTicket, standard, "Standard.4SP", 93);
BENCHMARK_CAPTURE(BM_DrawTicket, barcode, "Barcode.4SP", 160);

// The nearest standard piece: five lines of text and a frame straight onto QPainter.
void BM_BareQPainterTicket(benchmark::State& state) {
  QImage img(220, 93, QImage::Format_RGB32);
  QFont big(Fonts::Gothic), small(Fonts::Gothic);
  big.setPixelSize(35);
  small.setPixelSize(12);
  for (auto _ : state) {
    QPainter g(&img);
    g.fillRect(img.rect(), Qt::white);
    g.drawRect(1, 1, 217, 90);
    g.setFont(big);
    g.drawText(30, 60, QStringLiteral("5"));
    g.setFont(small);
    g.drawText(96, 35, QStringLiteral("市役所前"));
    g.drawText(96, 65, QStringLiteral("2026.12.24"));
    g.drawText(96, 82, QStringLiteral("09:05  No.005"));
  }
}
BENCHMARK(BM_BareQPainterTicket);

}  // namespace
