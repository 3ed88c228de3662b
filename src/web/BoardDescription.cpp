// BoardDescription: the panel's layout and the digit geometry as plain numbers.
#include "web/BoardDescription.h"

#include "controls/DegitFace.h"
#include "panel/PanelLayout.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"

#include <QJsonArray>

namespace web {

namespace {

constexpr int kKeta = 4;  // the digits of a fare cell

QJsonArray rectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QString colourOf(uint32_t bgr) { return ApiLib::ColorFromBgr(bgr).name(); }

}  // namespace

QJsonObject DescribeBoard(const SettingsRecord& s, int16_t degitStyle, bool bold) {
  QJsonArray cells;
  for (int n = 1; n <= PanelLayout::CellCount; ++n) cells.append(rectOf(PanelLayout::CellRect(n)));
  const QRect first = PanelLayout::CellRect(1);
  const double advance = double(first.width()) / kKeta;
  QJsonArray shapes;
  for (const QPolygonF& shape : SegmentShapes(QRectF(0, 0, advance, first.height()), degitStyle, bold)) {
    QJsonArray points;
    for (const QPointF& p : shape) points.append(QJsonArray{p.x(), p.y()});
    shapes.append(points);
  }
  QJsonObject masks;
  for (QChar c : QStringLiteral("0123456789-_=AaBbCcDdEeFfGHhIJLnoPrtUy"))
    masks.insert(QString(c), int(SegmentMask(c)));
  const QSize size = PanelLayout::ClientSize();
  return {
      {QStringLiteral("size"), QJsonArray{size.width(), size.height()}},
      {QStringLiteral("cells"), cells},
      {QStringLiteral("keta"), kKeta},
      {QStringLiteral("strip"), rectOf(PanelLayout::StripRect())},
      {QStringLiteral("segments"), shapes},
      {QStringLiteral("masks"), masks},
      {QStringLiteral("colours"),
       QJsonObject{{QStringLiteral("back"), colourOf(s.degitColor.DegitBackColor)},
                   {QStringLiteral("unlit"), colourOf(s.degitColor.DegitBaseForeColor)},
                   {QStringLiteral("lit"), colourOf(s.degitColor.DegitForeColor)},
                   {QStringLiteral("stripBack"), colourOf(s.chimei.ChimeiBackColor)},
                   {QStringLiteral("stripFore"), colourOf(s.chimei.ChimeiForeColor)}}},
  };
}

}  // namespace web
