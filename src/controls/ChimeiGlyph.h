// ChimeiGlyph: how one cell of the stop-name strip is made: which character is drawn where and
// in which face, the 16 x 16 glyph rendering, and the black pixels sampled from it as dots.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>

namespace ChimeiGlyph {

constexpr int GlyphSize = 16;  // the glyph surface: 12 points at 96 dpi
constexpr int DotPitch = 2;    // a glyph pixel becomes one strip pixel every second pixel

// Where the text goes on the glyph surface and whether its sampling turns it for vertical
// writing. `text` is what is really drawn ("ー" becomes the upright bar "丨").
struct Placement {
  QString text;
  QPoint pos;
  bool mirrored = false;
  int16_t code = 0;  // SjisCode of the drawn text, for the face choice
};
Placement PlaceText(const QString& text, int16_t fontMode);
// The same for a text whose Shift-JIS form is already at hand (the strip cuts names in it), so
// drawing a name converts each character once.
Placement PlaceSjis(const QString& text, const QByteArray& sjis, int16_t fontMode);

// The Shift-JIS code of the first character (lead x 256 + trail, or the single byte), as the
// signed 16-bit number the font choice compares with.
int16_t SjisCode(const QString& text);
int16_t LeadCode(const QByteArray& sjis);  // the same, from the text's Shift-JIS bytes

// The face name (one of Fonts.h) that renders `text` under `fontMode` 0..4.
QString FontFace(int16_t fontMode, const QString& text);
const QString& FontFaceForCode(int16_t fontMode, int16_t code);

// The font of the glyph surface: the face at 16 pixels, no anti-aliasing, pinned hinting, so
// that the glyph has pure-black pixels and the same ones on every run.
QFont GlyphFont(const QString& face, bool bold);

// Clears the surface to white and prints `text` in black with its top-left corner at `pos`.
void RenderGlyph(QImage& surface, const QString& text, const QFont& font, QPoint pos);
// The same with the font's ascent on the surface already measured (GlyphAscent): measuring
// costs as much as drawing the glyph.
void RenderGlyph(QImage& surface, const QString& text, const QFont& font, QPoint pos, int ascent);
int GlyphAscent(const QFont& font, QImage& surface);
QImage NewGlyphSurface();

// The lit dots of a rendered glyph: bit v*16+u is set when pixel (u, v) is exactly black.
using DotMask = std::array<bool, GlyphSize * GlyphSize>;
DotMask SampleDots(const QImage& surface);

}  // namespace ChimeiGlyph
