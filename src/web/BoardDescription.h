// BoardDescription: what a remote view needs to draw the panel as the panel draws itself:
// where the cells and the strip stand, the segment shapes of a digit and what each character
// lights, the look's colours, the strip's dots and where its roll stands. Taken from the
// board's own tables and surfaces, not drawn again by hand.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdint>

struct SettingsRecord;
class ChimeiStrip;

namespace web {

// `degitStyle` and `bold` are the cells' face (DegitFaceSpec).
QJsonObject DescribeBoard(const SettingsRecord& settings, int16_t degitStyle = 0, bool bold = true);

// The look's colours (0x00BBGGRR each) as a view draws them.
QJsonObject LookColours(uint32_t degitBack, uint32_t degitBaseFore, uint32_t degitFore,
                        uint32_t stripBack, uint32_t stripFore);

// The strip's dot matrix as the strip holds it: `size` [w, h] of the dot strip, `frame` [w, h]
// and `border` of the frame it shows through, `fore` the dots' colour and `bits` the lit
// pixels, row after row, eight to a byte with the leftmost in the high bit, in base64.
QJsonObject StripDots(const ChimeiStrip& strip);
// The same bits from any dot strip: a pixel is lit when it is not `back`.
QByteArray PackDots(const QImage& strip, uint32_t back);

// Where the roll stands, for a view to follow it on its own clock: null while the strip does
// not roll; else `speed` (what a pass moves, in 1/200 px), `wait` (the pause in passes),
// `stripHeight` and `frameHeight` (a run ends when the strip has passed both), `step` (the dots
// a frame of the panel moves, `dotsPerStep`) and `at`, the passes into the present run counted from the start
// of its pause, `msSinceFrame` of board time after the strip last took its passes.
QJsonValue StripRoll(const ChimeiStrip& strip, int64_t msSinceFrame, int64_t dotsPerStep);

// The panel's face as a view draws it at `zoom`: the built-in face `builtin` (0..2, the
// backlight) drawn anew at the size, or else what the panel shows of `picture` (cut at the
// panel's size) made `zoom` times as large. The zoom is held to the panel's own factors.
QImage FaceAtZoom(int builtin, const QImage& picture, double zoom);

}  // namespace web
