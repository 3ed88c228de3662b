// Keys through the application's event filter, sent to windows as the keyboard sends them: the
// action whichever served window is active, the focused control keeping its own keys, Enter
// pressing a focused button, nothing while busy, and dialogs left alone.
#include "input/KeyRouter.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Board {
  Board() {
    panel.setWindowFlag(Qt::FramelessWindowHint);
    panel.resize(200, 80);
    console.resize(300, 200);
    button = new QPushButton(QStringLiteral("データ送り"), &console);
    button->setGeometry(10, 10, 100, 30);
    bar = new QScrollBar(Qt::Horizontal, &console);
    bar->setGeometry(10, 50, 200, 17);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setRange(0, 100);
    list = new QListWidget(&console);
    list->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    list->setGeometry(10, 80, 30, 100);
    list->setCurrentRow(0);
    router.addWindow(&panel);
    router.addWindow(&console);
    router.setHandler([this](KeyAction a) { acted.append(a); });
    router.setBusy([this] { return busy; });
    qApp->installEventFilter(&router);
    panel.show();
    console.show();
  }
  ~Board() { qApp->removeEventFilter(&router); }
  void activate(QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  QWidget panel, console;
  QPushButton* button;
  QScrollBar* bar;
  QListWidget* list;
  KeyRouter router;
  QList<KeyAction> acted;
  bool busy = false;
};

}  // namespace

TEST(KeyRouter, TheFocusedControlKeepsItsKeysAndTheRestAct) {
  Board b;
  b.activate(&b.console);
  QWindow* w = b.console.windowHandle();

  b.list->setFocus();
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(b.list->currentRow(), 1);
  QTest::keyClick(w, Qt::Key_3);  // a digit is the board's, not the list's keyboard search
  EXPECT_EQ(b.list->currentRow(), 1);
  QTest::keyClick(w, Qt::Key_PageDown);
  EXPECT_EQ(b.acted, (QList{KeyAction::Digit3, KeyAction::DataForward}));
  b.acted.clear();

  b.bar->setFocus();
  QTest::keyClick(w, Qt::Key_Right);
  QTest::keyClick(w, Qt::Key_Right);
  QTest::keyClick(w, Qt::Key_Left);
  EXPECT_EQ(b.bar->value(), 1);  // the way the arrows point
  QTest::keyClick(w, Qt::Key_PageDown);  // steps the board, not the bar
  EXPECT_EQ(b.bar->value(), 1);
  EXPECT_EQ(b.acted, (QList{KeyAction::DataForward}));
  b.acted.clear();

  QSignalSpy clicks(b.button, &QPushButton::clicked);
  b.button->setFocus();
  // Enter is the map's "リセット" whatever button has the focus; Space, in no action, presses it.
  QTest::keyClick(w, Qt::Key_Return);
  QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 1);
  QTest::keyClick(w, Qt::Key_Right);  // a button has no arrows of its own
  EXPECT_EQ(b.acted, (QList{KeyAction::Reset, KeyAction::Reset, KeyAction::DataForward}));
}

TEST(KeyRouter, WorksFromThePanelNotFromADialogAndNotWhileBusy) {
  Board b;
  b.activate(&b.panel);
  QTest::keyClick(b.panel.windowHandle(), Qt::Key_PageUp);
  QTest::keyClick(b.panel.windowHandle(), Qt::Key_Return);
  QTest::keyClick(b.panel.windowHandle(), Qt::Key_7, Qt::KeypadModifier);
  EXPECT_EQ(b.acted, (QList{KeyAction::DataBack, KeyAction::Reset, KeyAction::Digit7}));
  b.acted.clear();

  QDialog dialog;
  dialog.show();
  b.activate(&dialog);
  QTest::keyClick(dialog.windowHandle(), Qt::Key_PageDown);
  EXPECT_TRUE(b.acted.isEmpty());
  dialog.hide();

  b.activate(&b.console);
  b.list->setFocus();
  b.busy = true;
  QTest::keyClick(b.console.windowHandle(), Qt::Key_PageDown);
  QTest::keyClick(b.console.windowHandle(), Qt::Key_Down);  // the controls do nothing either
  EXPECT_TRUE(b.acted.isEmpty());
  EXPECT_EQ(b.list->currentRow(), 0);
  b.busy = false;

  // A key held down: one action, not one per repeat.
  QKeyEvent first(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(b.list, &first);
  QApplication::sendEvent(b.list, &repeat);
  QApplication::sendEvent(b.list, &repeat);
  EXPECT_EQ(b.acted, (QList{KeyAction::DataForward}));
}
