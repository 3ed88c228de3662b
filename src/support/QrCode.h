// QrCode: an address drawn as a QR code (libqrencode, opened when a code is first drawn), so
// that a phone opens it by pointing its camera at the screen.
#pragma once

#include <QImage>
#include <QString>

namespace QrCode {

// The code of `text` (UTF-8, error correction M), `scale` pixels a module with the quiet zone
// of four modules round it; black on white. A null image when libqrencode is missing or the
// text cannot be encoded, with why in `error`.
QImage Draw(const QString& text, int scale, QString* error = nullptr);

// Whether the module at (x, y) of `image`, drawn by Draw at `scale`, is dark: what a reader
// of the code sees there.
bool Dark(const QImage& image, int scale, int x, int y);

}  // namespace QrCode
