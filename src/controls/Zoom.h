// Zoom: the factors the board's faces are drawn at. Faces are drawn anew at the factor, never
// stretched: segments are polygons drawn at the size, and every strip dot stays a square of
// whole pixels. The menu offers whole factors; fitting the board to a screen gives any factor
// between them.
#pragma once

#include <cmath>

constexpr int MaxZoom = 6;
constexpr int ClampZoom(int z) { return z < 1 ? 1 : z > MaxZoom ? MaxZoom : z; }
constexpr double ClampScale(double z) {
  return !(z >= 1.0) ? 1.0 : z > double(MaxZoom) ? double(MaxZoom) : z;
}
// A length of the 1x layout at a factor, in whole pixels.
inline int Scaled(int length, double scale) { return int(std::lround(length * scale)); }
// Whether a factor is a whole one, the factors the faces were first drawn at.
inline bool IsWholeScale(double scale) { return scale == std::floor(scale); }
