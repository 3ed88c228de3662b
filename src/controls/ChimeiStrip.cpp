// ChimeiStrip: property effects, drawing a name into the strip, and the scroll's passes.
#include "controls/ChimeiStrip.h"

#include "controls/ChimeiGlyph.h"
#include "controls/ChimeiLayout.h"
#include "support/ApiLib.h"
#include "support/Fonts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

constexpr uint32_t DefaultBackColor = 0x808080;
constexpr uint32_t DefaultForeColor = 0x00BEFF;
constexpr int16_t DefaultSpeed = 5;
constexpr int32_t DefaultScrollStartWait = 1500;
constexpr int16_t DefaultMode = 0;
constexpr int16_t DefaultAppearance = 1;
constexpr int16_t DefaultFontMode = 0;
constexpr bool DefaultFontBold = false;

}  // namespace

ChimeiStrip::ChimeiStrip() {
  picture1_ = QImage(ChimeiLayout::StripWidth, ChimeiLayout::StripHeight, QImage::Format_RGB32);
  clearPicture1();
  // On creation the frame takes the strip's background.
  picture2_.backColor = picture1Back_;
  picture3_ = ChimeiGlyph::NewGlyphSurface();
  picture3Font_ = ChimeiGlyph::GlyphFont(Fonts::Gothic, false);
  fontFace_ = Fonts::Gothic;
}

// ---- properties ------------------------------------------------------------------------

void ChimeiStrip::setBackColor(uint32_t c) {
  picture1Back_ = c;
  picture2_.backColor = c;
  clearPicture1();  // a surface's new background erases what was drawn on it
  mark("BackColor");
}

void ChimeiStrip::setForeColor(uint32_t c) {
  // Only dots drawn from now on take the new colour.
  picture1Fore_ = c;
  mark("ForeColor");
}

void ChimeiStrip::setSpeed(int16_t v) { speed_ = v; mark("Speed"); }
void ChimeiStrip::setScrollStartWait(int32_t v) { scrollStartWait_ = v; mark("ScrollStartWait"); }
void ChimeiStrip::setMode(int16_t v) { mode_ = v; mark("Mode"); }
void ChimeiStrip::setFontMode(int16_t v) { fontMode_ = v; mark("FontMode"); }

void ChimeiStrip::setFontBold(bool v) {
  fontBold_ = v;
  picture3Font_.setBold(v);
  mark("FontBold");
}

void ChimeiStrip::setAppearance(int16_t v) {
  picture2_.appearance = v;
  clearPicture1();
  picture2_.size = FrameSizeFor(v);
  mark("Appearance");
}

void ChimeiStrip::ReadProperties(const QVariantMap& bag) {
  // Stored data may be hand-edited: a value that is not a number in range reads as the default.
  auto read = [&bag](const char* key, auto fallback) {
    using T = decltype(fallback);
    const QVariant v = bag.value(QString::fromLatin1(key));
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!v.isValid() || !ok) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
      return n != 0;
    } else {
      if (n < qlonglong(std::numeric_limits<T>::min()) || n > qlonglong(std::numeric_limits<T>::max()))
        return fallback;
      return T(n);
    }
  };
  picture1Back_ = read("BackColor", DefaultBackColor);
  picture2_.backColor = picture1Back_;
  clearPicture1();
  picture1Fore_ = read("ForeColor", DefaultForeColor);
  speed_ = read("Speed", DefaultSpeed);
  scrollStartWait_ = read("ScrollStartWait", DefaultScrollStartWait);
  mode_ = read("Mode", DefaultMode);
  // The stored border only: the frame keeps the size the container gave it.
  picture2_.appearance = read("Appearance", DefaultAppearance);
  fontMode_ = read("FontMode", DefaultFontMode);
  fontBold_ = read("FontBold", DefaultFontBold);
  picture3Font_.setBold(fontBold_);
}

QVariantMap ChimeiStrip::WriteProperties() const {
  QVariantMap bag;
  auto write = [&bag](const char* key, auto value, decltype(value) fallback) {
    if (value != fallback) bag.insert(QString::fromLatin1(key), QVariant::fromValue(value));
  };
  write("BackColor", picture1Back_, DefaultBackColor);
  write("ForeColor", picture1Fore_, DefaultForeColor);
  write("Speed", speed_, DefaultSpeed);
  write("ScrollStartWait", scrollStartWait_, DefaultScrollStartWait);
  write("Mode", mode_, DefaultMode);
  write("Appearance", picture2_.appearance, DefaultAppearance);
  write("FontMode", fontMode_, DefaultFontMode);
  write("FontBold", fontBold_, DefaultFontBold);
  return bag;
}

// ---- drawing ---------------------------------------------------------------------------

void ChimeiStrip::clearPicture1() { picture1_.fill(ApiLib::ColorFromBgr(picture1Back_)); }

void ChimeiStrip::setPicture1Height(int h) {
  if (picture1_.height() == h) return;
  picture1_ = QImage(ChimeiLayout::StripWidth, h, QImage::Format_RGB32);
  clearPicture1();
}

void ChimeiStrip::SetChimei(const QString& name) {
  // Clearing the strip also ends a scroll: a hidden roll would otherwise bring the old name's
  // pauses and timing back under the next one.
  scroll_.stop();
  picture2_.backColor = picture1Back_;
  name_ = name;
  if (name.isEmpty()) {
    clearPicture1();
    return;
  }
  const QList<ChimeiLayout::Unit> units = ChimeiLayout::CutUnits(name);
  const ChimeiLayout::Cells cells = ChimeiLayout::LayoutFor(int(units.size()), mode_);
  // The strip goes back to its start at its new height, cleared once.
  if (picture1_.height() == cells.stripHeight) clearPicture1();
  else setPicture1Height(cells.stripHeight);
  for (int i = 0; i < units.size(); ++i)
    drawCell(ChimeiLayout::CellLeft, cells.firstTop + i * cells.pitch, units[i].text,
             units[i].sjis);
  if (cells.scrolls) scroll_.start(*this);
}

void ChimeiStrip::DrawDot16(int32_t& x, int32_t& y, QString& text) {
  // "ー" goes back to the caller as the bar it was drawn as.
  text = drawCell(x, y, text, ApiLib::ToSjis(text));
}

QString ChimeiStrip::drawCell(int64_t x0, int64_t y0, const QString& text, const QByteArray& sjis) {
  picture3_.fill(Qt::white);
  if (text.isEmpty()) return text;
  const ChimeiGlyph::Placement place = ChimeiGlyph::PlaceSjis(text, sjis, fontMode_);
  const QString& face = ChimeiGlyph::FontFaceForCode(fontMode_, place.code);
  ChimeiGlyph::RenderGlyph(picture3_, place.text, glyphFont(face), place.pos, glyphAscent());
  const ChimeiGlyph::DotMask dots = ChimeiGlyph::SampleDots(picture3_);
  const QRgb fore = ApiLib::ColorFromBgr(picture1Fore_).rgb();
  const int w = picture1_.width(), h = picture1_.height();
  uchar* bits = picture1_.bits();
  const qsizetype bpl = picture1_.bytesPerLine();
  for (int v = 0; v < ChimeiGlyph::GlyphSize; ++v)
    for (int u = 0; u < ChimeiGlyph::GlyphSize; ++u) {
      if (!dots[size_t(v * ChimeiGlyph::GlyphSize + u)]) continue;
      const int a = place.mirrored ? v : u, b = place.mirrored ? u : v;
      const int64_t px = x0 + ChimeiGlyph::DotPitch * a, py = y0 + ChimeiGlyph::DotPitch * b;
      // A dot off the strip is simply not set, as on any drawing surface.
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      reinterpret_cast<QRgb*>(bits + py * bpl)[px] = fore;
    }
  return place.text;
}

const QFont& ChimeiStrip::glyphFont(const QString& face) {
  if (fontFace_ != face || fontFaceBold_ != fontBold_) {
    fontFace_ = face;
    fontFaceBold_ = fontBold_;
    picture3Font_.setFamily(face);
    picture3Font_.setBold(fontBold_);
    ascent_ = -1;
  }
  return picture3Font_;
}

int ChimeiStrip::glyphAscent() {
  // Measured once a face: it is the same for every character of that face and weight.
  if (ascent_ < 0) {
    for (const auto& [key, value] : ascents_)
      if (key.first == fontFace_ && key.second == fontBold_) ascent_ = value;
    if (ascent_ < 0) {
      ascent_ = ChimeiGlyph::GlyphAscent(picture3Font_, picture3_);
      ascents_.push_back({{fontFace_, fontBold_}, ascent_});
    }
  }
  return ascent_;
}

int ChimeiStrip::stripTop() const { return stripTop(1); }

int ChimeiStrip::stripTop(double zoom) const { return int(std::lround(scroll_.top() * zoom)); }

// At any zoom the strip moves by whole dots, as the lamps of a real board do: half a dot shown
// at one frame and a dot and a half at the next is a judder the eye sees at once. Between whole
// factors the place is rounded to the face's pixels once, for the whole strip, so every dot
// keeps its size.
int ChimeiStrip::shownTop(double zoom) const {
  return int(std::lround(-scroll_.dotsMoved() * ChimeiScroll::DotPitch * zoom));
}

void ChimeiStrip::composeFace(QImage& face, QSize componentSize, double zoom) const {
  ComposeChimeiFace(face, componentSize, picture2_, picture1_, shownTop(zoom), zoom);
}

// ---- scrolling -------------------------------------------------------------------------

void ChimeiStrip::scrollStarting() {
  if (speed_ == 0) setSpeed(1);
}

void ChimeiStrip::advanceScroll(int64_t ms) {
  if (ms > 0) scroll_.advance(*this, ms * ChimeiScroll::PassesPerMs);
}
