// Backlight: face choice and error texts of the backlight switch.
#include "ride/Backlight.h"

#include "support/Errors.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace Backlight {

FaceChoice ChooseFace(const PanelInfo& panel, int index,
                      const std::function<bool(const QString&)>& fileExists) {
  if (!OptionSet(panel.PanelManual) || index < 0 || index > 2) return {};
  const int16_t userChosen[3] = {panel.PanelOffUser, panel.PanelOn1User, panel.PanelOn2User};
  if (!OptionSet(userChosen[index])) return {};
  const QString& file = panel.UserPanelFile[size_t(index)];
  // Something that is there but is no file (a folder, say) is the user's mistake to hear of,
  // not a missing picture to pass over in silence.
  if (!fileExists(file) && !QFileInfo(file).exists()) return {FaceSource::Keep, QString()};
  return {FaceSource::UserFile, file};
}

FacePicture ReadFacePicture(const QString& file) {
  FacePicture out;
  const QFileInfo info(file);
  if (!info.exists()) {
    out.error = ErrorNo::FileNotFound;
    return out;
  }
  // Only a regular file, after links: a pipe would hold the board until someone writes to it,
  // a device would never end.
  if (!info.isFile()) {
    out.error = ErrorNo::PathFileAccess;
    return out;
  }
  if (info.size() > kMaxPictureBytes) {
    out.error = ErrorNo::InvalidPicture;
    out.tooLarge = true;
    return out;
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    out.error = ErrorNo::PathFileAccess;
    return out;
  }
  // read(n) sets n bytes aside first: the file's own size, which the bound has checked.
  QByteArray bytes = f.read(info.size());
  if (f.error() != QFileDevice::NoError) {
    out.error = ErrorNo::DeviceIo;
    return out;
  }
  f.close();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A few bytes may claim a vast picture: decode nothing a panel face could not be.
  reader.setAllocationLimit(kMaxPictureDecodeMB);
  // The header alone tells a picture too large to decode from one whose content is wrong.
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(kMaxPictureDecodeMB) * 1024 * 1024) {
    out.error = ErrorNo::InvalidPicture;
    out.tooLarge = true;
    out.pixels = size;
    return out;
  }
  out.image = reader.read();
  if (out.image.isNull()) out.error = ErrorNo::InvalidPicture;
  return out;
}

QString ErrorText(int number) {
  QString explanation;
  switch (number) {
    case ErrorNo::OutOfMemory: case ErrorNo::OutOfStack: case ErrorNo::Internal:
      explanation = QStringLiteral("内部的なエラーです。ミルテへ報告してください。"
                                   "エラー場所：frmCtl.Option4_Click()");
      break;
    case ErrorNo::FileNotFound: case ErrorNo::PathFileAccess: case ErrorNo::PathNotFound:
      explanation = QStringLiteral("画像ファイルが見つからないか、指定している場所が不正です。");
      break;
    case ErrorNo::DeviceIo: case ErrorNo::DeviceUnavailable:
      explanation = QStringLiteral("デバイスエラーもしくは準備が出来ていません。");
      break;
    case ErrorNo::InvalidPicture:
      explanation = QStringLiteral("指定した画像の内容が不正です。この部分では扱えません。");
      break;
    default:
      break;
  }
  QString text = QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(number);
  if (!explanation.isEmpty()) text += QChar(0x3000) + explanation;
  return text;
}

QString ErrorText(const FacePicture& picture) {
  if (!picture.tooLarge) return ErrorText(picture.error);
  QString explanation;
  if (picture.pixels.isValid())
    explanation = QStringLiteral("指定した画像は大きすぎて扱えません (%1 × %2 ピクセル、%3 メガバイトまで)。")
                      .arg(picture.pixels.width()).arg(picture.pixels.height()).arg(kMaxPictureDecodeMB);
  else
    explanation = QStringLiteral("指定した画像ファイルは大きすぎて扱えません (%1 メガバイトまで)。")
                      .arg(kMaxPictureBytes / (1024 * 1024));
  return QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(picture.error) + QChar(0x3000) +
         explanation;
}

}  // namespace Backlight
