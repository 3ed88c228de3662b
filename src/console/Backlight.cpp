// Backlight: face choice and error texts of the backlight switch.
#include "console/Backlight.h"

#include "support/Errors.h"

#include <QFileInfo>
#include <QImageReader>

namespace Backlight {

FaceChoice ChooseFace(const PanelInfo& panel, int index,
                      const std::function<bool(const QString&)>& fileExists) {
  if (!OptionSet(panel.PanelManual) || index < 0 || index > 2) return {};
  const int16_t userChosen[3] = {panel.PanelOffUser, panel.PanelOn1User, panel.PanelOn2User};
  if (!OptionSet(userChosen[index])) return {};
  const QString& file = panel.UserPanelFile[size_t(index)];
  if (!fileExists(file)) return {FaceSource::Keep, QString()};
  return {FaceSource::UserFile, file};
}

FacePicture ReadFacePicture(const QString& file) {
  QImageReader reader(file);
  FacePicture out;
  out.image = reader.read();
  if (!out.image.isNull()) return out;
  switch (reader.error()) {
    case QImageReader::FileNotFoundError:
      out.error = QFileInfo(file).exists() ? ErrorNo::PathFileAccess : ErrorNo::FileNotFound;
      break;
    case QImageReader::DeviceError: out.error = ErrorNo::DeviceIo; break;
    default: out.error = ErrorNo::InvalidPicture; break;
  }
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

}  // namespace Backlight
