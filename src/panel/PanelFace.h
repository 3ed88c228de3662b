// PanelFace: the built-in picture of the K31 board's face, 710 x 244 pixels, drawn by code.
#pragma once

#include <QImage>

QImage BuiltinPanelFace();
