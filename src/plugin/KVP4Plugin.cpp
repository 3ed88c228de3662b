// KVP4Plugin: the bridge calls over the plug-in reader and renderer. The two that fill a
// control are in KVP4PluginWidgets.cpp, in the user-interface library.
#include "plugin/KVP4Plugin.h"

#include "plugin/SeirikenPlugin.h"
#include "plugin/SeirikenRender.h"
#include "support/ApiLib.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

int32_t KV4_GetPlgInfo(const QString& path, PlgInfo& info) {
  const auto r = Seiriken::Load(path);
  if (!r.plugin) return 0;
  info = r.plugin->info;
  return 1;
}

QString KV4_PlgCommentText(const QString& path) {
  const auto r = Seiriken::Load(path);
  return r.plugin ? r.plugin->comment : QString();
}

QStringList KV4_CorpNames(const QString& path) {
  const auto r = Seiriken::Load(path);
  return r.plugin ? r.plugin->corps : QStringList();
}

namespace {
Seiriken::TicketFields Fields(const QByteArray& chimei, const QByteArray& date,
                              const QByteArray& time, int32_t keitou, int16_t seiriNum,
                              int16_t recordNo, int16_t corpIndex) {
  // The buffers are zero-terminated for the library: read up to the first NUL.
  auto text = [](const QByteArray& b) {
    const qsizetype nul = b.indexOf('\0');
    return ApiLib::FromSjis(nul < 0 ? b : b.left(nul));
  };
  Seiriken::TicketFields f;
  f.Teimei = text(chimei);
  f.Date = text(date);
  f.Time = text(time);
  f.Keitou = keitou;
  f.SeiriNum = seiriNum;
  f.RecordNo = recordNo;
  f.CorpIndex = corpIndex;
  return f;
}
}  // namespace

int32_t KV4_DrawSeiriken(const QString& path, QPainter* dc, QByteArray& chimei, QByteArray& date,
                         QByteArray& time, int32_t keitou, int16_t seiriNum, int16_t recordNo,
                         int16_t corpIndex) {
  if (!dc || !dc->isActive()) return 0;
  const auto r = Seiriken::Load(path);
  if (!r.plugin) return 0;
  const Seiriken::TicketFields f = Fields(chimei, date, time, keitou, seiriNum, recordNo, corpIndex);
  Seiriken::RenderTicket(*r.plugin, *dc, f);
  // A picture cannot be read out: the ticket image carries what it prints.
  if (auto* image = dynamic_cast<QImage*>(dc->device()))
    image->setText(Seiriken::kTicketTextKey, Seiriken::TicketTexts(*r.plugin, f).join(QStringLiteral("、")));
  return 1;
}

int32_t KV4_DrawSeiriken(const QString& path, QPaintDevice* dc, QByteArray& chimei,
                         QByteArray& date, QByteArray& time, int32_t keitou, int16_t seiriNum,
                         int16_t recordNo, int16_t corpIndex) {
  if (!dc || dc->paintingActive()) return 0;  // one painter at a time on a device
  const auto r = Seiriken::Load(path);
  if (!r.plugin) return 0;
  QPainter g(dc);
  if (!g.isActive()) return 0;
  const Seiriken::TicketFields f = Fields(chimei, date, time, keitou, seiriNum, recordNo, corpIndex);
  Seiriken::RenderTicket(*r.plugin, g, f);
  g.end();
  if (auto* image = dynamic_cast<QImage*>(dc))
    image->setText(Seiriken::kTicketTextKey, Seiriken::TicketTexts(*r.plugin, f).join(QStringLiteral("、")));
  return 1;
}
