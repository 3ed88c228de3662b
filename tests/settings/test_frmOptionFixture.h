// A running board for the options dialog's tests: the three windows, the model defaults and
// the dialog loaded hidden, with every chooser answered by the test.
#pragma once

#include "TestSupport.h"
#include "app/Program.h"
#include "panel/Form1.h"
#include "panel/mdlK31_000.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

class OptionDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    program = std::make_unique<Program>(&rideClock.clock);
    rideClock.follow(program->ride());
    mdlK31_000::ResetAllDegit(panel());
    mdlK31_000::SetModelDefault(panel(), settings().panel.UseSeiriNumAuto, settings().panel.SeiriNumColor);
    dlg().LoadHidden();
  }
  void TearDown() override {
    program.reset();
  }

  frmOption& dlg() { return program->options(); }
  Form1& panel() { return program->panel(); }
  // The live settings the dialog edits: the program's.
  SettingsRecord& settings() { return program->settings(); }

  // The control of that name; a missing one fails the test.
  template <class W = QWidget>
  W* find(const QString& name) {
    W* w = dlg().findChild<W*>(name);
    if (!w) throw std::runtime_error("no control " + name.toStdString());
    return w;
  }
  void click(const QString& name) { find<QAbstractButton>(name)->click(); }

  // Shows the dialog (without a modal loop) on the page given.
  void showPage(int page) {
    dlg().show();
    click(QStringLiteral("Option1_%1").arg(page));
    QApplication::processEvents();
  }

  // What a user's press and release of the left button at `pos` of the widget delivers.
  static void mouseClick(QWidget* w, QPoint pos) {
    const QPointF local(pos), global(w->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
  }
  // Typing: one key press per character.
  static void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
    }
  }
  static void pressKey(QWidget* w, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }

  static int countColor(const QImage& image, uint32_t bgr) {
    const QRgb want = ApiLib::ColorFromBgr(bgr).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) | 0xFF000000u) == want) ++n;
    return n;
  }

  testsupport::Stubs stubs;
  testsupport::LampTestClock rideClock;
  std::unique_ptr<Program> program;
};
