// SeirikenRender: the drawing commands of a plug-in over QPainter.
#include "plugin/SeirikenRender.h"

#include "plugin/Barcode.h"
#include "plugin/TicketPattern.h"
#include "support/ApiLib.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTime>

#include <cmath>

namespace Seiriken {

namespace {

double Px(int twips) { return twips / double(ApiLib::TwipsPerPixel); }
int PenPx(int twips) { return std::max(1, int(std::lround(Px(twips)))); }

QString Number(qint64 v, int width) {
  const QString digits = QString::number(v < 0 ? -v : v).rightJustified(width, u'0');
  return v < 0 ? QStringLiteral("-") + digits : digits;
}

QString FieldText(const TemplatePart& part, const Plugin& p, const TicketFields& f) {
  switch (*part.field) {
    case Field::Teimei: return f.Teimei;
    case Field::Keitou: return Number(f.Keitou, part.width);
    case Field::SeiriNum: return Number(f.SeiriNum, part.width);
    case Field::RecordNo: return Number(f.RecordNo, part.width);
    case Field::Corp:
      return f.CorpIndex >= 0 && f.CorpIndex < p.corps.size() ? p.corps[f.CorpIndex] : QString();
    case Field::Date: {
      if (part.format.isEmpty()) return f.Date;
      // The board sends mm-dd-yyyy, a fixed date is kept as yyyy/mm/dd; any other text is
      // printed as it came.
      QDate d = QDate::fromString(f.Date, QStringLiteral("MM-dd-yyyy"));
      if (!d.isValid()) d = QDate::fromString(f.Date, QStringLiteral("yyyy/MM/dd"));
      return d.isValid() ? FormatDate(d, part.format) : f.Date;
    }
    case Field::Time: {
      if (part.format.isEmpty()) return f.Time;
      const QTime t = QTime::fromString(f.Time, QStringLiteral("HH:mm:ss"));
      return t.isValid() ? FormatTime(t, part.format) : f.Time;
    }
  }
  return QString();
}

bool FieldPresent(Field field, const Plugin& p, const TicketFields& f) {
  TemplatePart part;
  part.field = field;
  return !FieldText(part, p, f).isEmpty();
}

QFont MakeFont(const FontStyle& s) {
  QFont font(s.face);
  // Points at the board's 96 dpi, fixed in pixels so every paint device draws alike.
  font.setPixelSize(std::max(1, int(std::lround(s.size * 96.0 / 72.0))));
  font.setBold(s.bold);
  font.setItalic(s.italic);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

void DrawText(QPainter& g, const DrawItem& it, const QString& text) {
  if (text.isEmpty()) return;
  const QFont font = MakeFont(it.font);
  const QFontMetricsF fm(font);
  const double advance = fm.horizontalAdvance(text);
  const double x = Px(it.x), y = Px(it.y);
  const double box = it.w > 0 ? Px(it.w) : 0;
  // A long stop name is condensed into its box, as ticket printers do, rather than cut.
  const double scale = box > 0 && advance > box ? box / advance : 1.0;
  const double width = advance * scale;
  double left = x;
  switch (it.align) {
    case Align::Left: left = x; break;
    case Align::Center: left = box > 0 ? x + (box - width) / 2 : x - width / 2; break;
    case Align::Right: left = box > 0 ? x + box - width : x - width; break;
  }
  g.save();
  g.setRenderHint(QPainter::TextAntialiasing, true);
  g.setFont(font);
  g.setPen(it.font.color);
  g.translate(left, y + fm.ascent());
  g.scale(scale, 1.0);
  g.drawText(QPointF(0, 0), text);
  g.restore();
}

// A bar code that cannot be printed for this ticket shows as a crossed-out frame, so the
// preview tells the operator rather than printing a wrong code.
void DrawRefused(QPainter& g, const QRect& r, const QColor& color) {
  g.save();
  g.setPen(QPen(color, 1));
  g.setBrush(Qt::NoBrush);
  g.drawRect(r.adjusted(0, 0, -1, -1));
  g.drawLine(r.topLeft(), r.bottomRight());
  g.drawLine(r.topRight(), r.bottomLeft());
  g.restore();
}

void DrawBarcode(QPainter& g, const DrawItem& it, const Plugin& p, const TicketFields& f) {
  const QRect area(int(std::lround(Px(it.x))), int(std::lround(Px(it.y))),
                   std::max(1, int(std::lround(Px(it.w)))), std::max(1, int(std::lround(Px(it.h)))));
  const QString data = Expand(it.text, p, f);
  const auto elements = !BarcodeInRange(p, f) ? std::nullopt
                        : it.barcode == BarcodeType::NW7 ? Barcode::EncodeNW7(data, it.ratio)
                                                         : Barcode::EncodeITF(data, it.ratio);
  if (!elements) return DrawRefused(g, area, it.color);
  const int units = Barcode::TotalUnits(*elements);
  if (units > area.width()) return DrawRefused(g, area, it.color);
  // Whole pixels per narrow unit keep every bar crisp and the ratio exact.
  const int module = area.width() / units;
  int x = area.left() + (area.width() - module * units) / 2;
  bool bar = true;
  for (int w : *elements) {
    if (bar) g.fillRect(QRect(x, area.top(), w * module, area.height()), it.color);
    x += w * module;
    bar = !bar;
  }
}

}  // namespace

QString Expand(const Template& t, const Plugin& p, const TicketFields& f) {
  QString out;
  for (const TemplatePart& part : t) out += part.field ? FieldText(part, p, f) : part.literal;
  return out;
}

bool BarcodeInRange(const Plugin& p, const TicketFields& f) {
  return f.Keitou >= 1 && f.Keitou <= p.info.KeitouMax && f.SeiriNum >= p.info.TeiFrom &&
         f.SeiriNum <= p.info.TeiTo;
}

QStringList TicketTexts(const Plugin& p, const TicketFields& f) {
  QStringList texts;
  for (const DrawItem& it : p.items) {
    if (it.kind != DrawItem::Kind::Text) continue;
    if (it.when && !FieldPresent(*it.when, p, f)) continue;
    if (it.unless && FieldPresent(*it.unless, p, f)) continue;
    const QString t = Expand(it.text, p, f).simplified();
    if (!t.isEmpty()) texts << t;
  }
  return texts;
}

void RenderTicket(const Plugin& p, QPainter& g, const TicketFields& f) {
  g.save();
  g.setRenderHint(QPainter::Antialiasing, false);
  const QRectF paper(0, 0, Px(p.info.PrevWidth), Px(p.info.PrevHeight));
  g.setClipRect(paper, Qt::IntersectClip);
  for (const DrawItem& it : p.items) {
    if (it.when && !FieldPresent(*it.when, p, f)) continue;
    if (it.unless && FieldPresent(*it.unless, p, f)) continue;
    switch (it.kind) {
      case DrawItem::Kind::Paper:
        g.fillRect(paper, it.color);
        break;
      case DrawItem::Kind::Line:
        g.setPen(QPen(it.color, PenPx(it.pen), Qt::SolidLine, Qt::SquareCap));
        g.drawLine(QPointF(Px(it.x), Px(it.y)), QPointF(Px(it.x2), Px(it.y2)));
        break;
      case DrawItem::Kind::Box: {
        const QRectF r(Px(it.x), Px(it.y), Px(it.w), Px(it.h));
        if (it.fill) g.fillRect(r, *it.fill);
        if (it.pen > 0) {
          const int pen = PenPx(it.pen);
          // Keep the outline inside the box, whatever its thickness.
          g.setPen(QPen(it.color, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
          g.setBrush(Qt::NoBrush);
          g.drawRect(r.adjusted(pen / 2.0, pen / 2.0, -pen / 2.0, -pen / 2.0));
        }
        break;
      }
      case DrawItem::Kind::Text:
        DrawText(g, it, Expand(it.text, p, f));
        break;
      case DrawItem::Kind::Barcode:
        DrawBarcode(g, it, p, f);
        break;
    }
  }
  g.restore();
}

}  // namespace Seiriken
