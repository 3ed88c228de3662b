// BoardDescription: what a remote view needs once to draw the panel as the panel draws itself:
// where the cells and the strip stand, the segment shapes of a digit and what each character
// lights, and the look's colours. Taken from the board's own tables, not drawn again by hand.
#pragma once

#include <QJsonObject>
#include <cstdint>

struct SettingsRecord;

namespace web {

// `degitStyle` and `bold` are the cells' face (DegitFaceSpec).
QJsonObject DescribeBoard(const SettingsRecord& settings, int16_t degitStyle = 0, bool bold = true);

}  // namespace web
