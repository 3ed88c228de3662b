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
  clearPicture1();
  picture2_.backColor = picture1Back_;
  // Clearing the strip also ends a scroll: a hidden roll would otherwise bring the old name's
  // pauses and timing back under the next one.
  scroll_.stop();
  name_ = name;
  if (name.isEmpty()) return;
  setPicture1Height(ChimeiLayout::StripHeight);
  const QStringList units = ChimeiLayout::SplitUnits(name);
  const ChimeiLayout::Cells cells = ChimeiLayout::LayoutFor(int(units.size()), mode_);
  setPicture1Height(cells.stripHeight);
  for (int i = 0; i < units.size(); ++i) {
    int32_t x = ChimeiLayout::CellLeft;
    int32_t y = cells.firstTop + i * cells.pitch;
    QString unit = units[i];
    DrawDot16(x, y, unit);
  }
  if (cells.scrolls) scroll_.start(*this);
}

void ChimeiStrip::DrawDot16(int32_t& x, int32_t& y, QString& text) {
  picture3_.fill(Qt::white);
  if (text.isEmpty()) return;
  const ChimeiGlyph::Placement place = ChimeiGlyph::PlaceText(text, fontMode_);
  text = place.text;  // "ー" goes back to the caller as the bar it was drawn as
  picture3Font_.setFamily(ChimeiGlyph::FontFace(fontMode_, text));
  picture3Font_.setBold(fontBold_);
  ChimeiGlyph::RenderGlyph(picture3_, text, picture3Font_, place.pos);
  const ChimeiGlyph::DotMask dots = ChimeiGlyph::SampleDots(picture3_);
  const QRgb fore = ApiLib::ColorFromBgr(picture1Fore_).rgb();
  const int64_t x0 = x, y0 = y;
  for (int u = 0; u < ChimeiGlyph::GlyphSize; ++u)
    for (int v = 0; v < ChimeiGlyph::GlyphSize; ++v) {
      if (!dots[size_t(v * ChimeiGlyph::GlyphSize + u)]) continue;
      const int a = place.mirrored ? v : u, b = place.mirrored ? u : v;
      const int64_t px = x0 + ChimeiGlyph::DotPitch * a, py = y0 + ChimeiGlyph::DotPitch * b;
      // A dot off the strip is simply not set, as on any drawing surface.
      if (px < 0 || py < 0 || px >= picture1_.width() || py >= picture1_.height()) continue;
      picture1_.setPixel(int(px), int(py), fore);
    }
}

int ChimeiStrip::stripTop() const { return int(std::lround(scroll_.top())); }

void ChimeiStrip::composeFace(QImage& face, QSize componentSize) const {
  ComposeChimeiFace(face, componentSize, picture2_, picture1_, stripTop());
}

// ---- scrolling -------------------------------------------------------------------------

void ChimeiStrip::scrollStarting() {
  if (speed_ == 0) setSpeed(1);
}

void ChimeiStrip::advanceScroll(int64_t ms) {
  if (ms > 0) scroll_.advance(*this, ms * ChimeiScroll::PassesPerMs);
}
