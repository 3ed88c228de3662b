// mdlSeiriken: capability lines, plug-in loading, ticket dates and the preview step.
#include "plugin/mdlSeiriken.h"

#include "plugin/SeirikenPlugin.h"

#include <QDate>
#include <QPainter>
#include <cmath>
#include <limits>

namespace mdlSeiriken {

QString ChooserFilter() {
  return QStringLiteral("整理券プラグイン(*.4SP)") + QChar(u'\0') + QStringLiteral("*.4SP") +
         QChar(u'\0') + QChar(u'\0');
}

QStringList CapabilityLines(const PlgInfo& in) {
  // Only exactly 1 counts as able, except the company switch, where any positive count does.
  auto can = [](int32_t v) { return v == 1 ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可"); };
  QStringList lines;
  lines << QStringLiteral("日付の印字 ") + can(in.CanDate);
  lines << QStringLiteral("時刻の印字 ") + can(in.CanTime);
  lines << QStringLiteral("系統番号の印字 ") + can(in.CanKeitou);
  lines << QStringLiteral("停名の印字 ") + can(in.CanTeimei);
  lines << QStringLiteral("バーコード印字 ") + can(in.CanBarcode);
  if (in.CanBarcode == 1) {
    lines << QStringLiteral("バーコード本数 ---> ") + QString::number(in.BarcodeNum);
    lines << QStringLiteral("バーコード系統方式 ") +
                 (in.BarcodeMode == 1 ? QStringLiteral("---> 連番式")
                                      : QStringLiteral("---> 系統番号＋往復フラグ"));
    lines << QStringLiteral("設定可能な系統範囲 ") + QStringLiteral("---> 1 ～ ") +
                 QString::number(in.KeitouMax);
    lines << QStringLiteral("停留所認識範囲 ---> ") + QString::number(in.TeiFrom) +
                 QStringLiteral(" ～ ") + QString::number(in.TeiTo);
  }
  lines << QStringLiteral("社名切り替え:") +
               (in.CorpChange >= 1 ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可"));
  return lines;
}

PlginLoad SetPlgin(const QString& path) {
  PlginLoad r;
  if (path.isEmpty()) return r;
  PlgInfo info{};
  if (KV4_GetPlgInfo(path, info) == 0) return r;
  r.info = info;
  r.comment = KV4_PlgCommentText(path);
  r.lines = CapabilityLines(info);
  r.previewTwips = QSize(info.PrevWidth, info.PrevHeight);
  if (info.CorpChange >= 1) {
    r.addCorps = true;
    r.corps = KV4_CorpNames(path);
  }
  r.code = 2;
  return r;
}

QString LoadErrorText(const QString& path) {
  const Seiriken::ParseResult r = Seiriken::Load(path);
  if (r.plugin) return kLoadErrorText;
  int errors = 0;
  for (const Seiriken::Problem& p : r.problems) errors += p.warning ? 0 : 1;
  QString text = kLoadErrorText + QStringLiteral("\n\n") + r.error;
  if (errors > 1)
    text += QStringLiteral("\n（ほかに %1 件あります。plgcheck ですべてを確かめられます）").arg(errors - 1);
  return text;
}

ChooseOutcome ChoosePlugin(const QString& chosen) {
  ChooseOutcome o;
  if (chosen.isEmpty()) {
    o.cancelled = true;
    return o;
  }
  o.clearCorpList = true;
  o.load = SetPlgin(chosen);
  if (o.load.code != 0) {
    o.newPath = chosen;
  } else {
    ApiLib::MessageRequest m;
    m.text = LoadErrorText(chosen);
    m.title = kLoadErrorTitle;
    m.icon = ApiLib::MsgIcon::Critical;
    o.message = m;
  }
  return o;
}

QString FixedDateText(const KVP4Res::DateRecord& d) {
  return QString::number(d.wYear) + u'/' + QString::number(d.wMonth).rightJustified(2, u'0') +
         u'/' + QString::number(d.wDay).rightJustified(2, u'0');
}

QString TicketDateAtRouteSet(const SeirikenInfo& s, const QDateTime& now) {
  if (OptionSet(s.DateSystemPrint) || OptionSet(s.DateSystemRoute)) return ApiLib::DateText(now);
  if (OptionSet(s.DateFixed)) return s.FixedDate;
  return ApiLib::DateText(now);
}

QString TicketDateText(const SeirikenInfo& s, const QString& ticketDate, const QDateTime& now) {
  if (OptionSet(s.DateSystemPrint)) return ApiLib::DateText(now);
  if (OptionSet(s.DateSystemRoute)) return ticketDate;
  return s.FixedDate;
}

int32_t RouteNumberValue(const QString& routeNo) {
  // Read the leading number the way the board's own conversion did: blanks are skipped
  // anywhere, reading stops at the first character that cannot continue the number.
  QString digits;
  bool seenDigit = false, seenPoint = false;
  for (QChar c : routeNo) {
    if (c == u' ' || c == u'\t' || c == QChar(0x3000)) continue;
    if ((c == u'-' || c == u'+') && digits.isEmpty()) { digits += c; continue; }
    if (c >= u'0' && c <= u'9') { digits += c; seenDigit = true; continue; }
    if (c == u'.' && !seenPoint) { digits += c; seenPoint = true; continue; }
    break;
  }
  if (!seenDigit) return 0;
  bool ok = false;
  const double v = digits.toDouble(&ok);
  if (!ok) return 0;
  const double r = std::nearbyint(v);  // the default rounding mode rounds half to even
  // A number beyond 32 bits would be an overflow error on the board; hold it to the range.
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

bool SeirikenPreview(QImage& area, const SeirikenInfo& s, PreviewStop& stop, const QDateTime& now,
                     const QColor& clearColor, const DrawCall& draw) {
  const QString date = TicketDateText(s, stop.TicketDate, now);
  area.fill(clearColor);
  if (!Checked(s.UseSeiriPrev)) return false;
  QByteArray chimei = ApiLib::ToSjis(stop.Chimei);
  const QByteArray sent = chimei;
  QByteArray dateBuf = ApiLib::ToSjis(date);
  QByteArray timeBuf = ApiLib::ToSjis(ApiLib::TimeText(now));
  const int32_t keitou = RouteNumberValue(stop.RouteNo);
  if (draw) {
    draw(s.SeiriPlgFile, &area, chimei, dateBuf, timeBuf, keitou, stop.SeiriNum, stop.RecordNo,
         stop.CorpIndex);
  } else {
    KV4_DrawSeiriken(s.SeiriPlgFile, static_cast<QPaintDevice*>(&area), chimei, dateBuf, timeBuf,
                     keitou, stop.SeiriNum, stop.RecordNo, stop.CorpIndex);
  }
  // Take the name back only when the plug-in wrote into it: a round trip through Shift-JIS
  // must not change a name the plug-in left alone.
  if (chimei != sent) {
    const qsizetype nul = chimei.indexOf('\0');
    stop.Chimei = ApiLib::FromSjis(nul < 0 ? chimei : chimei.left(nul));
  }
  return true;
}

}  // namespace mdlSeiriken
