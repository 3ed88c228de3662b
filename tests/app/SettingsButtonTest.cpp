// What the console's "設定..." leaves on the board when the options dialog closes: the strip
// redrawn (empty while the display is cleared) and the ticket preview drawn with the plug-in the
// dialog now holds.
#include "app/Program.h"
#include "console/DataIo.h"
#include "console/SeirikenPrev.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "plugin/SeirikenPage.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kSample = QStringLiteral(K31_SOURCE_DIR "/data/sample/");

class QuietVoice : public sound::Voice {
public:
  void Speak(const QString&) override {}
  void Stop() override {}
  int32_t Status() override { return 0; }
  void ShowAdjust(QWidget*, const QString&) override {}
};

struct SettingsButton : ::testing::Test {
  testsupport::Stubs stubs;
  SettingsRecord saved = Live();
  std::unique_ptr<Program> program;

  void SetUp() override {
    DataIo::Route() = DataIo::RouteData{};
    mdlM_Tape::Reset();
    mdlM_Tape::setVoiceFactory([] { return std::make_unique<QuietVoice>(); });
    Live().dataDir.FareDataDir = kSample;
    Live().dataDir.TapeDataDir = kSample;
    program = std::make_unique<Program>();
    program->Start();
  }
  void TearDown() override {
    program.reset();
    mdlM_Tape::Reset();
    mdlM_Tape::setVoiceFactory({});
    Live() = saved;
    DataIo::Route() = DataIo::RouteData{};
  }
  frmCtl& ctl() { return program->console(); }
  Form1& panel() { return program->panel(); }
  QPushButton* key(const char* name) {
    auto* b = ctl().findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void setRoute12() {
    for (const char* k : {"CommandButton1_10", "CommandButton1_1", "CommandButton1_2",
                          "CommandButton1_11", "CommandButton1_1", "Command1_1"})
      key(k)->click();
  }
  // "設定...", with `inDialog` done by the user while the dialog is open, then "OK".
  void useSettingsButton(const std::function<void()>& inDialog) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
      opened = program->options().isVisible();
      if (inDialog) inDialog();
      program->options().findChild<QPushButton*>(QStringLiteral("Command4"))->click();
    });
    key("Command4")->click();
    ASSERT_TRUE(opened) << "the options dialog did not open";
  }
  QString strip() { return panel().findChild<ChimeiCtl_A*>()->currentName(); }
  static int darkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 80) ++dark;
    return dark;
  }
};

TEST_F(SettingsButton, ClearedDisplayStaysEmptyUntilItIsTurnedOn) {
  setRoute12();
  const QString stop = strip();
  ASSERT_FALSE(stop.isEmpty());
  ASSERT_FALSE(panel().Degit(1)->shownText().trimmed().isEmpty());

  ctl().Check1()->click();  // 表示消去
  ASSERT_TRUE(strip().isEmpty());
  useSettingsButton({});
  EXPECT_TRUE(strip().isEmpty()) << "the strip shows " << strip().toStdString();
  EXPECT_TRUE(panel().Degit(1)->shownText().trimmed().isEmpty());

  ctl().Check1()->click();  // the display back on
  EXPECT_EQ(strip(), stop);
  EXPECT_FALSE(panel().Degit(1)->shownText().trimmed().isEmpty());

  // With the display on, the settings button still redraws the strip with the stop.
  useSettingsButton({});
  EXPECT_EQ(strip(), stop);
}

TEST_F(SettingsButton, PluginChosenInTheDialogDrawsTheCurrentStopAtOnce) {
  setRoute12();
  ASSERT_EQ(darkPixels(ctl().picSeirikenPrev()->image()), 0);  // the preview is off
  useSettingsButton([this] {
    SeirikenPage& page = program->seirikenPage();
    page.chkUseSeiriPrev->click();
    stubs.dialogs.nextFile = QStringLiteral(K31_SOURCE_DIR "/data/plugins/Barcode.4SP");
    page.Command1->click();
  });
  ASSERT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_GT(darkPixels(ctl().picSeirikenPrev()->image()), 200)
      << "the ticket of the current stop is not drawn";
}

TEST_F(SettingsButton, PreviewStaysBlankWithoutARoute) {
  useSettingsButton([this] {
    SeirikenPage& page = program->seirikenPage();
    page.chkUseSeiriPrev->click();
    stubs.dialogs.nextFile = QStringLiteral(K31_SOURCE_DIR "/data/plugins/Barcode.4SP");
    page.Command1->click();
  });
  EXPECT_EQ(darkPixels(ctl().picSeirikenPrev()->image()), 0);
  EXPECT_TRUE(strip().isEmpty());
}

}  // namespace
