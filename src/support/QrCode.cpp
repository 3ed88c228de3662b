// QrCode: libqrencode through a table of its functions.
#include "support/QrCode.h"

#include "support/SharedLibrary.h"

#include <qrencode.h>

#include <QPainter>

namespace {

#define K31_QRENCODE_FUNCTIONS(X) X(QRcode_encodeString) X(QRcode_free)

struct QrLibrary {
  K31_QRENCODE_FUNCTIONS(K31_LIBRARY_POINTER)
};

const QrLibrary* Qrencode() { K31_LIBRARY_LOADER(QrLibrary, K31_QRENCODE_FUNCTIONS, K31_QRENCODE_SONAME); }

constexpr int kQuiet = 4;
// An address of the board is short; anything past this is not one (version 40 holds ~2300).
constexpr qsizetype kMaxBytes = 1024;

}  // namespace

namespace QrCode {

QImage Draw(const QString& text, int scale, QString* error) {
  const QByteArray bytes = text.toUtf8();
  if (bytes.isEmpty() || bytes.size() > kMaxBytes || scale < 1 || scale > 64) {
    if (error) *error = QStringLiteral("QR コードにできない文字列です");
    return {};
  }
  const QrLibrary* lib = Qrencode();
  if (!lib) {
    if (error) *error = QStringLiteral("QR コードを描くには libqrencode が要ります");
    return {};
  }
  QRcode* code = lib->QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) {
    if (error) *error = QStringLiteral("QR コードにできない文字列です");
    return {};
  }
  const int width = code->width;
  QImage image((width + 2 * kQuiet) * scale, (width + 2 * kQuiet) * scale, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    for (int y = 0; y < width; ++y)
      for (int x = 0; x < width; ++x)
        if (code->data[y * width + x] & 1)
          p.fillRect((x + kQuiet) * scale, (y + kQuiet) * scale, scale, scale, Qt::black);
  }
  lib->QRcode_free(code);
  return image;
}

bool Dark(const QImage& image, int scale, int x, int y) {
  const QPoint at((x + kQuiet) * scale + scale / 2, (y + kQuiet) * scale + scale / 2);
  return image.valid(at) && qGray(image.pixel(at)) < 128;
}

}  // namespace QrCode
