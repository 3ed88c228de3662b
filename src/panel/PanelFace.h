// PanelFace: the built-in picture of the K31 board's face, 710 x 244 pixels, drawn by code, and
// drawn anew at a zoom factor (the same picture, sharp at the larger size).
#pragma once

#include <QImage>

QImage BuiltinPanelFace(double zoom = 1);
