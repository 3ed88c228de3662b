// ChimeiGlyph: placement, face choice, rendering and sampling of one strip cell.
#include "controls/ChimeiGlyph.h"

#include "support/ApiLib.h"
#include "support/Fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSet>

namespace ChimeiGlyph {

namespace {

// Brackets, arrows and dashes are drawn for horizontal writing; sampled across the diagonal
// they stand as they do in a vertical line of text.
const QSet<QString>& MirroredCharacters() {
  static const QSet<QString> set = [] {
    QSet<QString> s;
    for (const char* c : {"（", "）", "『", "』", "〔", "〕", "「", "」", "［", "］", "＜", "＞",
                          "｛", "｝", "〈", "〉", "《", "》", "【", "】", "～", "＝", "→", "←",
                          "⇒", "⇔", "－"})
      s.insert(QString::fromUtf8(c));
    return s;
  }();
  return set;
}

// The unit came through the code page: a wave dash or a minus sign read back from Shift-JIS is
// the full-width form, so the special characters are compared on their code-page bytes.
struct SpecialCodes {
  QByteArray choon = ApiLib::ToSjis(QStringLiteral("ー"));
  QByteArray shin = ApiLib::ToSjis(QStringLiteral("申"));
  QByteArray yama = ApiLib::ToSjis(QStringLiteral("山"));
  QByteArray maru = ApiLib::ToSjis(QStringLiteral("。"));
  QByteArray ten = ApiLib::ToSjis(QStringLiteral("、"));
  QSet<QByteArray> mirrored = [] {
    QSet<QByteArray> s;
    for (const QString& c : MirroredCharacters()) s.insert(ApiLib::ToSjis(c));
    return s;
  }();
  QString bar = QStringLiteral("丨");
  int16_t barCode = LeadCode(ApiLib::ToSjis(bar));
};

const SpecialCodes& Special() {
  static const SpecialCodes codes;
  return codes;
}

}  // namespace

Placement PlaceText(const QString& text, int16_t fontMode) {
  return PlaceSjis(text, ApiLib::ToSjis(text), fontMode);
}

Placement PlaceSjis(const QString& text, const QByteArray& sjis, int16_t fontMode) {
  const SpecialCodes& sp = Special();
  Placement p{text, QPoint(0, 0), false, LeadCode(sjis)};
  if (sjis.size() != 2) return p;  // every special character is one double-byte code
  if (sjis == sp.choon) {
    p.text = sp.bar;  // the long vowel mark of vertical writing is an upright bar
    p.code = sp.barCode;
  } else if (sjis == sp.shin || sjis == sp.yama) {
    // The gothic face draws these two a pixel left of the others' axis.
    if (fontMode == 0) p.pos = QPoint(1, 0);
  } else if (sp.mirrored.contains(sjis)) {
    p.mirrored = true;
  } else if (sjis == sp.maru || sjis == sp.ten) {
    p.pos = QPoint(10, -10);  // the marks stand at the upper right in vertical writing
  }
  return p;
}

int16_t SjisCode(const QString& text) {
  if (text.isEmpty()) return 0;
  const int len = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
  return LeadCode(ApiLib::ToSjis(text.left(len)));
}

int16_t LeadCode(const QByteArray& b) {
  if (b.isEmpty()) return 0;
  const auto lead = uint8_t(b.at(0));
  const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  if (!doubleByte || b.size() == 1) return int16_t(lead);
  return int16_t(uint16_t((lead << 8) | uint8_t(b.at(1))));
}

QString FontFace(int16_t fontMode, const QString& text) {
  return FontFaceForCode(fontMode, SjisCode(text));
}

const QString& FontFaceForCode(int16_t fontMode, int16_t code) {
  // Signed on purpose: every double-byte code is negative, every single byte positive.
  constexpr int16_t kanjiStart = int16_t(0x889F);
  constexpr int16_t alnumFirst = int16_t(0x824F), alnumLast = int16_t(0x829A);
  switch (fontMode) {
    case 1: return Fonts::Mincho;
    case 2: return code >= kanjiStart ? Fonts::Gothic : Fonts::Mincho;
    case 3: return code >= kanjiStart ? Fonts::Mincho : Fonts::Gothic;
    case 4: return code >= alnumFirst && code <= alnumLast ? Fonts::Gothic : Fonts::Mincho;
    default: return Fonts::Gothic;
  }
}

QFont GlyphFont(const QString& face, bool bold) {
  QFont f(face);
  f.setPixelSize(GlyphSize);
  f.setBold(bold);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

QImage NewGlyphSurface() {
  QImage img(GlyphSize, GlyphSize, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

int GlyphAscent(const QFont& font, QImage& surface) { return QFontMetrics(font, &surface).ascent(); }

void RenderGlyph(QImage& surface, const QString& text, const QFont& font, QPoint pos) {
  RenderGlyph(surface, text, font, pos, text.isEmpty() ? 0 : GlyphAscent(font, surface));
}

void RenderGlyph(QImage& surface, const QString& text, const QFont& font, QPoint pos,
                 int ascent) {
  surface.fill(Qt::white);
  if (text.isEmpty()) return;
  QPainter p(&surface);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(font);
  p.setPen(Qt::black);
  // Printed from the top-left corner: the cell is shorter than ascent + descent, so centring
  // would push the glyph off the top.
  p.drawText(QPoint(pos.x(), pos.y() + ascent), text);
}

DotMask SampleDots(const QImage& image) {
  const QImage surface = image.format() == QImage::Format_RGB32
                             ? image
                             : image.convertToFormat(QImage::Format_RGB32);
  DotMask m{};
  if (surface.width() < GlyphSize || surface.height() < GlyphSize) return m;
  for (int v = 0; v < GlyphSize; ++v) {
    const auto* line = reinterpret_cast<const QRgb*>(surface.constScanLine(v));
    for (int u = 0; u < GlyphSize; ++u)
      m[size_t(v * GlyphSize + u)] = (line[u] & 0x00FFFFFF) == 0;
  }
  return m;
}

}  // namespace ChimeiGlyph
