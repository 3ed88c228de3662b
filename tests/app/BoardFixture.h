// The assembled board for the owner's tests: Program started on the bundled sample route, with
// message boxes and choosers answered by the test and a voice that says nothing but keeps what it
// was given.
#pragma once

#include "app/Program.h"
#include "route/DataIo.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "panel/Form1.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace boardtest {

const QString kSample = QStringLiteral(K31_SOURCE_DIR "/data/sample/");

class QuietVoice : public sound::Voice {
public:
  void Speak(const QString& text) override { spoken.append(text); }
  void Stop() override {}
  int32_t Status() override { return 0; }
  void ShowAdjust(QWidget*, const QString&) override {}
  static inline QStringList spoken;
};

struct BoardTest : ::testing::Test {
  testsupport::Stubs stubs;
  testsupport::LampTestClock rideClock;
  std::unique_ptr<Program> program;

  void SetUp() override {
    QuietVoice::spoken.clear();
    program = std::make_unique<Program>(&rideClock.clock);
    program->settings().dataDir.FareDataDir = kSample;
    program->settings().dataDir.TapeDataDir = kSample;
    program->tape().setVoiceFactory([] { return std::make_unique<QuietVoice>(); });
    rideClock.follow(program->ride());
    program->Start();
  }
  void TearDown() override {
    program.reset();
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
    QObject scope;  // the click's timer dies with this call, had the dialog never opened
    QTimer::singleShot(0, &scope, [&] {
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

}  // namespace boardtest
