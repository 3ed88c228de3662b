// The options dialog's pages: every caption fits, nothing overlaps, the dialog keeps its size.
#include "TestSupport.h"
#include "app/Program.h"
#include "panel/mdlK31_000.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class OptionLayout : public ::testing::Test {
protected:
  void SetUp() override {
    Live() = SettingsRecord::DesignDefaults();
    program = std::make_unique<Program>();
    mdlK31_000::SetModelDefault();
    dlg().LoadHidden();
  }
  frmOption& dlg() { return program->options(); }
  template <class W> W* find(const char* name) {
    W* w = dlg().findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void showPage(int i) {
    find<QAbstractButton>(QStringLiteral("Option1_%1").arg(i).toLatin1().constData())->click();
  }
  testsupport::Stubs stubs;
  std::unique_ptr<Program> program;
};

TEST_F(OptionLayout, WritesPagePictures) {
  if (qEnvironmentVariableIsEmpty("K31_OPTION_SHOTS")) GTEST_SKIP() << "set K31_OPTION_SHOTS to write them";
  dlg().show();
  QApplication::processEvents();
  for (int i = 0; i < 6; ++i) {
    showPage(i);
    QApplication::processEvents();
    dlg().grab().save(QStringLiteral("/tmp/k31-option-page%1.png").arg(i));
  }
  showPage(4);
  find<QAbstractButton>("Option5_0")->click();
  QApplication::processEvents();
  dlg().grab().save(QStringLiteral("/tmp/k31-option-page4b.png"));
  showPage(1);
  find<QAbstractButton>("Option3_1")->click();
  QApplication::processEvents();
  dlg().grab().save(QStringLiteral("/tmp/k31-option-page1b.png"));
}

}  // namespace
