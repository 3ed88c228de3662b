// PanelFace: the built-in picture of the K31 board's face, 710 x 244 pixels, drawn by code, and
// drawn anew at a zoom factor (the same picture, sharp at the larger size). The backlight
// (0 OFF, 1 ON1, 2 ON2) lights the glass over the fare grid from behind.
#pragma once

#include <QImage>

class QPainter;

QImage BuiltinPanelFace(double zoom = 1, int backlight = 0);

// The same face drawn straight onto `p` with its top-left at the painter's origin, within
// whatever clip the painter has: a window can show it at any size without holding a picture of
// that size.
void PaintBuiltinPanelFace(QPainter& p, double zoom = 1, int backlight = 0);
