// KVP4Plugin: the four bridge calls over the plug-in reader and renderer.
#include "plugin/KVP4Plugin.h"

#include "plugin/SeirikenPlugin.h"
#include "plugin/SeirikenRender.h"
#include "support/ApiLib.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintDevice>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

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

int32_t KV4_SetPlgComment(const QString& path, QWidget* textBox) {
  const auto r = Seiriken::Load(path);
  if (!r.plugin || !textBox) return 0;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox)) plain->setPlainText(r.plugin->comment);
  else if (auto* rich = qobject_cast<QTextEdit*>(textBox)) rich->setPlainText(r.plugin->comment);
  else if (auto* line = qobject_cast<QLineEdit*>(textBox)) line->setText(r.plugin->comment);
  else return 0;
  return 1;
}

int32_t KV4_SetCorpAddList(const QString& path, QWidget* list) {
  const auto r = Seiriken::Load(path);
  if (!r.plugin || !list) return 0;
  if (auto* combo = qobject_cast<QComboBox*>(list)) {
    // Adding names selects nothing: an empty list that gets names still has no company chosen
    // (Qt would pick the first one by itself).
    const int selected = combo->currentIndex();
    combo->addItems(r.plugin->corps);
    combo->setCurrentIndex(selected);
  }
  else if (auto* items = qobject_cast<QListWidget*>(list)) items->addItems(r.plugin->corps);
  else return 0;
  return 1;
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
  Seiriken::RenderTicket(*r.plugin, *dc,
                         Fields(chimei, date, time, keitou, seiriNum, recordNo, corpIndex));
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
  Seiriken::RenderTicket(*r.plugin, g,
                         Fields(chimei, date, time, keitou, seiriNum, recordNo, corpIndex));
  return 1;
}
