// Barcode: the two codes boarding tickets carry, NW-7 (Codabar) and ITF (interleaved 2 of 5),
// encoded to element widths that the ticket renderer draws as bars.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace Barcode {

// Element widths in narrow units, starting with a bar and alternating bar / space; a wide
// element is `ratio` units. Empty optional when the data cannot be coded.
using Elements = std::vector<int>;

// NW-7: data characters 0-9 - $ : / . + between start and stop characters A-D. Data without
// its own start and stop is framed in A ... A; A-D anywhere else (in the middle, or at one
// end without its partner at the other) cannot be coded.
std::optional<Elements> EncodeNW7(const QString& data, int ratio = 3);

// ITF: digits only, in pairs; an odd count gets a leading 0.
std::optional<Elements> EncodeITF(const QString& data, int ratio = 3);

// Why the encoder refuses this data, in Japanese for the plug-in's author; empty when it
// codes. The encoders above follow exactly these rules.
QString Nw7Refusal(const QString& data);
QString ItfRefusal(const QString& data);

int TotalUnits(const Elements& e);

}  // namespace Barcode
