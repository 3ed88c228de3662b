// The board started from a settings file that names a ticket plug-in or a panel picture the
// board cannot use: the start says what is wrong with each, once, in the words the checkers
// use, and goes on with the rest.
#include "app/Program.h"
#include "console/SeirikenPrev.h"
#include "console/frmCtl.h"
#include "plugin/SeirikenPage.h"
#include "settings/IniCodec.h"
#include "settings/SettingsRecord.h"
#include "settings/mdlIniIo.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "support/ApiLib.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Silent : sound::Voice {
  void Speak(const QString&) override {}
  void Stop() override {}
  int32_t Status() override { return 0; }
  void ShowAdjust(QWidget*, const QString&) override {}
};

quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

QByteArray Chunk(const char* type, const QByteArray& data) {
  QByteArray body = QByteArray(type, 4) + data;
  QByteArray out(4, '\0');
  qToBigEndian(quint32(data.size()), out.data());
  QByteArray crc(4, '\0');
  qToBigEndian(Crc32(body), crc.data());
  return out + body + crc;
}

// A PNG whose header claims width x height, cut after its first row: a few bytes that would
// decode to gigabytes.
QByteArray PngHeaderOnly(quint32 width, quint32 height) {
  QByteArray ihdr(13, '\0');
  qToBigEndian(width, ihdr.data());
  qToBigEndian(height, ihdr.data() + 4);
  ihdr[8] = 8;  // bits a sample
  ihdr[9] = 6;  // RGBA
  // The first row's bytes only (qCompress puts the length before the zlib stream).
  const QByteArray rows = qCompress(QByteArray(1 + 4 * 16, '\0')).mid(4);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", rows) + Chunk("IEND", QByteArray());
}

class SettingsNamedFiles : public ::testing::Test {
protected:
  void SetUp() override {
    savedProgram_ = QDir(ApiLib::ProgramDir()).filePath(ApiLib::ProgramBaseName());
    ApiLib::SetProgramPath(dir_.filePath(QStringLiteral("K31_000")));
    mdlIniIo::SetConfigDir(dir_.filePath(QStringLiteral("config")));
  }
  void TearDown() override {
    program_.reset();
    mdlIniIo::SetConfigDir(QString());
    ApiLib::SetProgramPath(savedProgram_);
  }
  QString put(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // The board's start, on a settings file beside the program.
  void startWith(const SettingsRecord& r) {
    put(QStringLiteral("K31_000.in4"), IniCodec::encode(r));
    program_ = std::make_unique<Program>(&rideClock_.clock);
    program_->tape().setVoiceFactory([] { return std::make_unique<Silent>(); });
    rideClock_.follow(program_->ride());
    program_->Start();
  }
  QStringList shown() const {
    QStringList texts;
    for (const auto& box : stubs_.boxes.shown) texts << box.text;
    return texts;
  }

  testsupport::Stubs stubs_;
  testsupport::LampTestClock rideClock_;
  QTemporaryDir dir_;
  std::unique_ptr<Program> program_;
  QString savedProgram_;
};

TEST_F(SettingsNamedFiles, APlugInOverTheSizeBoundIsNamedWithTheCheckersReason) {
  QByteArray big;
  for (int i = 0; i < 10000; ++i) big += "# 整理券の説明の行\n";
  SettingsRecord r = SettingsRecord::DesignDefaults();
  r.seiriken.UseSeiriPrev = 1;
  r.seiriken.SeiriPlgFile = put(QStringLiteral("Big.4SP"), big);
  startWith(r);
  const QStringList texts = shown();
  ASSERT_EQ(texts.size(), 1) << texts.join(QStringLiteral("\n---\n")).toStdString();
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"))) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(QStringLiteral("ファイルが大きすぎます（65536バイトまで）"))) << texts[0].toStdString();
  EXPECT_EQ(stubs_.boxes.shown[0].title, QStringLiteral("プラグインロードエラー"));
}

TEST_F(SettingsNamedFiles, APlugInThatIsGoneStaysQuietAsBefore) {
  SettingsRecord r = SettingsRecord::DesignDefaults();
  r.seiriken.UseSeiriPrev = 1;
  r.seiriken.SeiriPlgFile = dir_.filePath(QStringLiteral("Gone.4SP"));
  startWith(r);
  EXPECT_TRUE(shown().isEmpty()) << shown().join('\n').toStdString();
}

TEST_F(SettingsNamedFiles, APlugInThatLoadsFillsTheConsoleAtStartAndItsPageLater) {
  SettingsRecord r = SettingsRecord::DesignDefaults();
  r.seiriken.UseSeiriPrev = 1;
  r.seiriken.SeiriPlgFile = QStringLiteral(K31_SOURCE_DIR "/data/plugins/Barcode.4SP");
  r.seiriken.DateFixed = kOptionOn;
  r.seiriken.FixedDate = QStringLiteral("2023/03/03");
  startWith(r);
  EXPECT_TRUE(shown().isEmpty()) << shown().join('\n').toStdString();
  frmCtl& console = program_->console();
  EXPECT_EQ(console.Combo1()->count(), 4);
  EXPECT_EQ(console.picSeirikenPrev()->size(), QSize(ApiLib::TwipsToPx(3300), ApiLib::TwipsToPx(2400)));
  // The options dialog, opened later, shows the plug-in and the stored date, not today's.
  SeirikenPage& page = program_->seirikenPage();
  EXPECT_EQ(page.List1->count(), 10);
  EXPECT_TRUE(page.txtPlginComment->toPlainText().startsWith(QStringLiteral("運賃箱の読取機")));
  EXPECT_EQ(page.txtSeiriPlgDir->text(), r.seiriken.SeiriPlgFile);
  EXPECT_TRUE(page.Option4[2]->isChecked());
  EXPECT_EQ(page.Label10->text(), QStringLiteral("2023/03/03"));
  EXPECT_EQ(program_->settings().seiriken.FixedDate, QStringLiteral("2023/03/03"));
  EXPECT_EQ(console.Combo1()->count(), 4) << "building the page adds no company twice";
}

TEST_F(SettingsNamedFiles, APictureTooLargeToUseIsRefusedOnceAsTooLarge) {
  SettingsRecord r = SettingsRecord::DesignDefaults();
  r.panel.PanelAuto = 0;
  r.panel.PanelManual = -1;
  r.panel.PanelOffBuiltin = 0;
  r.panel.PanelOffUser = -1;
  r.panel.UserPanelFile[0] = put(QStringLiteral("huge.png"), PngHeaderOnly(30000, 30000));
  startWith(r);
  const QStringList texts = shown();
  ASSERT_EQ(texts.size(), 1) << texts.join(QStringLiteral("\n---\n")).toStdString();
  EXPECT_TRUE(texts[0].contains(QStringLiteral("大きすぎて扱えません (30000 × 30000 ピクセル"))) << texts[0].toStdString();
  EXPECT_FALSE(texts[0].contains(QStringLiteral("内容が不正"))) << texts[0].toStdString();
  // Switching the backlight to it again says it again, once.
  program_->console().Option4_Click(0);
  EXPECT_EQ(shown().size(), 2);
}

TEST_F(SettingsNamedFiles, APictureWithWrongContentIsStillCalledSoOnce) {
  SettingsRecord r = SettingsRecord::DesignDefaults();
  r.panel.PanelAuto = 0;
  r.panel.PanelManual = -1;
  r.panel.PanelOffBuiltin = 0;
  r.panel.PanelOffUser = -1;
  r.panel.UserPanelFile[0] = put(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n garbage", 17));
  startWith(r);
  const QStringList texts = shown();
  ASSERT_EQ(texts.size(), 1) << texts.join(QStringLiteral("\n---\n")).toStdString();
  EXPECT_TRUE(texts[0].endsWith(QStringLiteral("481　指定した画像の内容が不正です。この部分では扱えません。"))) << texts[0].toStdString();
}

}  // namespace
