// BoardDescription: the panel's layout, the digit geometry, the strip's dots as plain data.
#include "web/BoardDescription.h"

#include "controls/ChimeiFace.h"
#include "controls/ChimeiScroll.h"
#include "controls/ChimeiStrip.h"
#include "controls/DegitFace.h"
#include "controls/Zoom.h"
#include "panel/PanelFace.h"
#include "panel/PanelLayout.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"

#include <QJsonArray>
#include <algorithm>

namespace web {

namespace {

constexpr int kKeta = 4;  // the digits of a fare cell

QJsonArray rectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QString colourOf(uint32_t bgr) { return ApiLib::ColorFromBgr(bgr).name(); }

}  // namespace

QJsonObject LookColours(uint32_t degitBack, uint32_t degitBaseFore, uint32_t degitFore,
                        uint32_t stripBack, uint32_t stripFore) {
  return {{QStringLiteral("back"), colourOf(degitBack)},
          {QStringLiteral("unlit"), colourOf(degitBaseFore)},
          {QStringLiteral("lit"), colourOf(degitFore)},
          {QStringLiteral("stripBack"), colourOf(stripBack)},
          {QStringLiteral("stripFore"), colourOf(stripFore)}};
}

QJsonObject DescribeBoard(const SettingsRecord& s, int16_t degitStyle, bool bold) {
  QJsonArray cells, labels;
  for (int n = 1; n <= PanelLayout::CellCount; ++n) {
    cells.append(rectOf(PanelLayout::CellRect(n)));
    labels.append(rectOf(PanelLayout::LabelRect(n)));
  }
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
      {QStringLiteral("labels"), labels},
      {QStringLiteral("keta"), kKeta},
      {QStringLiteral("strip"), rectOf(PanelLayout::StripRect())},
      {QStringLiteral("segments"), shapes},
      {QStringLiteral("masks"), masks},
      {QStringLiteral("colours"),
       LookColours(s.degitColor.DegitBackColor, s.degitColor.DegitBaseForeColor,
                   s.degitColor.DegitForeColor, s.chimei.ChimeiBackColor, s.chimei.ChimeiForeColor)},
  };
}

QByteArray PackDots(const QImage& strip, uint32_t back) {
  const QImage src = strip.convertToFormat(QImage::Format_RGB32);
  const QRgb dark = ApiLib::ColorFromBgr(back).rgb() | 0xFF000000u;
  const int w = src.width();
  QByteArray bits((qsizetype(w) * src.height() + 7) / 8, '\0');
  qsizetype n = 0;
  for (int y = 0; y < src.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < w; ++x, ++n)
      if ((row[x] | 0xFF000000u) != dark) bits[n / 8] = char(uchar(bits[n / 8]) | (0x80u >> (n % 8)));
  }
  return bits;
}

QJsonObject StripDots(const ChimeiStrip& strip) {
  const QImage& image = strip.stripImage();
  const QByteArray bits = PackDots(image, strip.BackColor());
  // The dots keep the colour they were drawn in; a new fore colour shows from the next name on.
  QString fore = colourOf(strip.ForeColor());
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const QRgb dark = ApiLib::ColorFromBgr(strip.BackColor()).rgb() | 0xFF000000u;
  for (int y = 0, found = 0; y < rgb.height() && !found; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width() && !found; ++x)
      if ((row[x] | 0xFF000000u) != dark) {
        fore = QColor::fromRgb(row[x]).name();
        found = 1;
      }
  }
  return {{QStringLiteral("size"), QJsonArray{image.width(), image.height()}},
          {QStringLiteral("frame"), QJsonArray{strip.frameSize().width(), strip.frameSize().height()}},
          {QStringLiteral("border"), FrameBorder(strip.Appearance())},
          {QStringLiteral("back"), colourOf(strip.BackColor())},
          {QStringLiteral("fore"), fore},
          {QStringLiteral("bits"), QString::fromLatin1(bits.toBase64())}};
}

QJsonValue StripRoll(const ChimeiStrip& strip, int64_t msSinceFrame, int64_t dotsPerStep) {
  if (!strip.scrolling()) return QJsonValue::Null;
  const bool pausing = strip.scrollPhase() == ChimeiScroll::Phase::Pausing;
  // A roll at speed 0 is raised to 1 as it starts (and stays so): the view counts with that.
  const int speed = strip.Speed() == 0 ? 1 : strip.Speed();
  const int64_t wait = int64_t(std::max<int32_t>(0, strip.ScrollStartWait())) * ChimeiScroll::PassesPerMs;
  double at = pausing ? double(wait - strip.scrollPauseLeft())
                      : double(wait) + (speed > 0 ? -strip.scrollPosition() * 200.0 / speed : 0.0);
  at += double(std::max<int64_t>(0, msSinceFrame) * ChimeiScroll::PassesPerMs);
  return QJsonObject{{QStringLiteral("speed"), speed},
                     {QStringLiteral("wait"), double(wait)},
                     {QStringLiteral("stripHeight"), strip.stripImage().height()},
                     {QStringLiteral("frameHeight"), strip.frameSize().height()},
                     {QStringLiteral("pitch"), ChimeiScroll::DotPitch},
                     {QStringLiteral("passesPerMs"), ChimeiScroll::PassesPerMs},
                     {QStringLiteral("step"), double(std::max<int64_t>(1, dotsPerStep))},
                     {QStringLiteral("at"), at}};
}

QImage FaceAtZoom(int builtin, const QImage& picture, double zoom) {
  zoom = ClampScale(zoom);
  if (builtin >= 0 && builtin <= 2) return BuiltinPanelFace(zoom, builtin);
  if (picture.isNull()) return {};
  const QImage shown = picture.copy(QRect(QPoint(0, 0), picture.size().boundedTo(PanelLayout::ClientSize())));
  if (zoom == 1) return shown.convertToFormat(QImage::Format_RGB32);
  return shown.scaled(PanelLayout::ScaledSize(shown.size(), zoom), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

}  // namespace web
