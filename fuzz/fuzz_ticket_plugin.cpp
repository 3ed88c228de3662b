// The ticket plug-in: any bytes are refused or read, and a plug-in that reads draws a ticket
// for a few stops into a small picture, through the bridge as the console calls it.
#include "FuzzSupport.h"

#include "plugin/SeirikenPlugin.h"
#include "plugin/SeirikenRender.h"
#include "plugin/KVP4Plugin.h"

#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartQt(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const Seiriken::ParseResult r = Seiriken::Parse(bytes);
  FUZZ_CHECK(bool(r.plugin) == r.error.isEmpty());
  if (r.plugin) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Seiriken::TicketFields f;
    f.Teimei = QStringLiteral("市役所前");
    f.Date = QStringLiteral("12-24-2026");
    f.Time = QStringLiteral("12:34:56");
    f.Keitou = 12;
    f.SeiriNum = 7;
    f.RecordNo = 3;
    f.CorpIndex = r.plugin->corps.isEmpty() ? -1 : 0;
    Seiriken::RenderTicket(*r.plugin, painter, f);
    f.Keitou = -1;
    f.SeiriNum = 32767;
    f.RecordNo = -32768;
    f.CorpIndex = 31;
    Seiriken::RenderTicket(*r.plugin, painter, f);
  }

  // Through the bridge from a file, as the console's preview does; the cache must see each
  // run's file as new.
  const QString path = fuzzsupport::WriteScratch(QStringLiteral("fuzz.4SP"), data, size);
  Seiriken::ClearCache();
  PlgInfo info;
  const int32_t ok = KV4_GetPlgInfo(path, info);
  FUZZ_CHECK(ok == (r.plugin ? 1 : 0));
  QImage small(64, 32, QImage::Format_RGB32);
  QByteArray chimei = ApiLib::ToSjis(QStringLiteral("終点")), date("12-24-2026"), time("23:59:59");
  KV4_DrawSeiriken(path, &small, chimei, date, time, 999, 50, 301, 2);
  (void)KV4_CorpNames(path);
  (void)KV4_PlgCommentText(path);
  return 0;
}
