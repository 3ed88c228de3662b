// The backlight switch's rules: which face each state shows and the error box text.
#include "ride/Backlight.h"

#include "support/Errors.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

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

// What is no regular file gives its message at once: no read from a pipe, a device or a folder.
TEST(Backlight, PicturesThatAreNoFileGiveTheirMessageAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath(QStringLiteral("on1.bmp"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString zero = dir.filePath(QStringLiteral("zero.bmp"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString folder = dir.filePath(QStringLiteral("folder.bmp"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString notPicture = dir.filePath(QStringLiteral("text.bmp"));
  {
    QFile f(notPicture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  const QString good = dir.filePath(QStringLiteral("good.bmp"));
  QImage(8, 4, QImage::Format_RGB32).save(good, "BMP");
  struct Case {
    const char* what;
    QString file;
    int error;
  };
  const Case cases[] = {
      {"a pipe", fifo, ErrorNo::PathFileAccess},
      {"a link to /dev/zero", zero, ErrorNo::PathFileAccess},
      {"a folder", folder, ErrorNo::PathFileAccess},
      {"a file that is no picture", notPicture, ErrorNo::InvalidPicture},
      {"a missing file", dir.filePath(QStringLiteral("gone.bmp")), ErrorNo::FileNotFound},
      {"a picture", good, 0},
  };
  PanelInfo p;
  p.PanelManual = kOptionOn;
  p.PanelOn1User = kOptionOn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is not skipped as missing: the user hears of it.
    p.UserPanelFile[1] = c.file;
    if (c.error != ErrorNo::FileNotFound)
      EXPECT_EQ(Backlight::ChooseFace(p, 1, [](const QString&) { return false; }).source,
                Backlight::FaceSource::UserFile);
    // A read that blocks would hold the test: it runs aside, and has a second to answer.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    std::thread([answer, file = c.file] {
      answer->set_value(Backlight::ReadFacePicture(file).error);
    }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(1)), std::future_status::ready)
        << "still reading after a second";
    EXPECT_EQ(result.get(), c.error);
  }
}
