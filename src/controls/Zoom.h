// Zoom: the whole factors the board's faces are drawn at. Faces are drawn anew at the factor,
// never stretched, so only whole factors keep every dot and segment on whole pixels.
#pragma once

constexpr int MaxZoom = 6;
constexpr int ClampZoom(int z) { return z < 1 ? 1 : z > MaxZoom ? MaxZoom : z; }
