// The backlight switch's rules: which face each state shows and the error box text.
#include "console/Backlight.h"

#include <gtest/gtest.h>

TEST(Backlight, FaceChoice) {
  PanelInfo p;
  p.PanelAuto = kOptionOn;
  p.PanelOn1User = kOptionOn;
  p.UserPanelFile[1] = QStringLiteral("/pics/on1.bmp");
  auto exists = [](const QString& f) { return f == QStringLiteral("/pics/on1.bmp"); };
  auto missing = [](const QString&) { return false; };
  using Backlight::FaceSource;
  EXPECT_EQ(Backlight::ChooseFace(p, 1, exists).source, FaceSource::Builtin);  // automatic

  p.PanelAuto = 0;
  p.PanelManual = kOptionOn;
  EXPECT_EQ(Backlight::ChooseFace(p, 0, exists).source, FaceSource::Builtin);
  const auto user = Backlight::ChooseFace(p, 1, exists);
  EXPECT_EQ(user.source, FaceSource::UserFile);
  EXPECT_EQ(user.file, QStringLiteral("/pics/on1.bmp"));
  EXPECT_EQ(Backlight::ChooseFace(p, 1, missing).source, FaceSource::Keep);
}

TEST(Backlight, ErrorTexts) {
  const QString head = QStringLiteral("エラーです。\r\n\r\nエラーコード：");
  const QString sp = QString(QChar(0x3000));
  struct Case { int number; QString tail; };
  const Case cases[] = {
      {7, sp + QStringLiteral("内部的なエラーです。ミルテへ報告してください。エラー場所：frmCtl.Option4_Click()")},
      {51, sp + QStringLiteral("内部的なエラーです。ミルテへ報告してください。エラー場所：frmCtl.Option4_Click()")},
      {53, sp + QStringLiteral("画像ファイルが見つからないか、指定している場所が不正です。")},
      {76, sp + QStringLiteral("画像ファイルが見つからないか、指定している場所が不正です。")},
      {68, sp + QStringLiteral("デバイスエラーもしくは準備が出来ていません。")},
      {481, sp + QStringLiteral("指定した画像の内容が不正です。この部分では扱えません。")},
      {5, QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Backlight::ErrorText(c.number), head + QString::number(c.number) + c.tail) << c.number;
}
