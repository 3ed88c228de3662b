// The "キー操作" dialog driven through its window as a user does: clicks on the recorder, keys
// sent to the window (so they go wherever the focus is), the table and the note read back.
#include "console/KeyDialog.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QKeyCombination K(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return QKeyCombination(mods, key);
}

struct ShownDialog {
  explicit ShownDialog(const KeyMap& map = KeyMap::Defaults(), const QString& note = QString())
      : dialog(map, note) {
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }
  // A key as the keyboard sends it: to the window, which gives it to the focused control.
  void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(dialog.windowHandle(), key, mods);
  }
  QString rowText(KeyAction a) const { return dialog.actionTable()->topLevelItem(int(a))->text(1); }
  KeyDialog dialog;
};

}  // namespace

TEST(KeyDialog, RecordsTheNextKeyWhateverItIsAndMovesATakenKey) {
  struct Case {
    const char* name;
    KeyAction action;
    Qt::Key key;
    const char* row;        // the action's keys afterwards, as the table shows them
    const char* takenFrom;  // the action that lost the key, or nullptr
  } cases[] = {
      {"F13 of a foot switch", KeyAction::LateNight, Qt::Key_F13, "F3、F13", nullptr},
      {"F24", KeyAction::DataForward, Qt::Key_F24, "PgDown、→、F24", nullptr},
      {"a plain letter", KeyAction::DataBack, Qt::Key_B, "PgUp、←、B", nullptr},
      {"a media key the tape had", KeyAction::DataForward, Qt::Key_MediaPlay,
       "PgDown、→、Media Play", "放送 送り"},
      // Keys that would otherwise move the focus, close the dialog or press its OK.
      {"Tab", KeyAction::SwitchPanel, Qt::Key_Tab, "F6、Tab", nullptr},
      {"Esc", KeyAction::TapeStop, Qt::Key_Escape, "F9、Media Stop、Esc", "入力を消す"},
      {"Enter", KeyAction::DataForward, Qt::Key_Return, "PgDown、→、Enter", "リセット"},
      {"Space", KeyAction::DataForward, Qt::Key_Space, "PgDown、→、Space", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShownDialog d;
    d.dialog.selectAction(c.action);
    QTest::mouseClick(d.dialog.recorder(), Qt::LeftButton);
    ASSERT_TRUE(d.dialog.recorder()->recording());
    ASSERT_EQ(QApplication::focusWidget(), d.dialog.recorder());
    d.press(c.key);
    EXPECT_FALSE(d.dialog.recorder()->recording());
    EXPECT_TRUE(d.dialog.isVisible());
    EXPECT_EQ(d.dialog.result(), 0);  // neither accepted nor rejected
    EXPECT_EQ(d.dialog.map().holder(K(c.key)), c.action);
    EXPECT_EQ(d.rowText(c.action), QString::fromUtf8(c.row));
    EXPECT_EQ(d.dialog.actionKeys()->currentItem()->text(), KeyText(K(c.key)));
    if (c.takenFrom)
      EXPECT_TRUE(d.dialog.note()->text().contains(QString::fromUtf8(c.takenFrom)))
          << d.dialog.note()->text().toStdString();
  }
}

TEST(KeyDialog, AModifierWaitsForItsKeyAndShiftOnlyChoosingASymbolIsDropped) {
  ShownDialog d;
  d.dialog.selectAction(KeyAction::PreviewCopy);
  QTest::mouseClick(d.dialog.recorder(), Qt::LeftButton);
  QTest::keyPress(d.dialog.windowHandle(), Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(d.dialog.recorder()->recording());
  QTest::keyClick(d.dialog.windowHandle(), Qt::Key_Insert, Qt::ControlModifier);
  QTest::keyRelease(d.dialog.windowHandle(), Qt::Key_Control, Qt::NoModifier);
  EXPECT_EQ(d.dialog.map().holder(K(Qt::Key_Insert, Qt::ControlModifier)), KeyAction::PreviewCopy);

  d.dialog.selectAction(KeyAction::Route);
  QTest::mouseClick(d.dialog.recorder(), Qt::LeftButton);
  QTest::keyClick(d.dialog.windowHandle(), '*', Qt::ShiftModifier);
  EXPECT_EQ(d.dialog.map().holder(K(Qt::Key_Asterisk)), KeyAction::Route);
}

TEST(KeyDialog, PressingTheRecorderAgainOrLeavingItRecordsNothing) {
  ShownDialog d;
  const KeyMap before = d.dialog.map();
  QTest::mouseClick(d.dialog.recorder(), Qt::LeftButton);
  QTest::mouseClick(d.dialog.recorder(), Qt::LeftButton);
  EXPECT_FALSE(d.dialog.recorder()->recording());
  d.press(Qt::Key_F13);

  QTest::mouseClick(d.dialog.recorder(), Qt::LeftButton);
  ASSERT_TRUE(d.dialog.recorder()->recording());
  d.dialog.actionTable()->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(d.dialog.recorder()->recording());
  d.press(Qt::Key_F14);
  EXPECT_TRUE(d.dialog.map() == before);
}

TEST(KeyDialog, RemovesAKeyRestoresTheDefaultsAndShowsTheFilesProblem) {
  KeyMap start = KeyMap::Defaults();
  start.assign(KeyAction::DataForward, K(Qt::Key_F13));
  ShownDialog d(start, QStringLiteral("キー設定ファイルを使えません"));
  EXPECT_EQ(d.dialog.note()->text(), QStringLiteral("キー設定ファイルを使えません"));
  d.dialog.selectAction(KeyAction::DataForward);
  EXPECT_FALSE(d.dialog.removeButton()->isEnabled());  // no key chosen yet
  d.dialog.actionKeys()->setCurrentRow(1);  // "→"
  QTest::mouseClick(d.dialog.removeButton(), Qt::LeftButton);
  EXPECT_EQ(d.dialog.map().keys(KeyAction::DataForward), (QList{K(Qt::Key_PageDown), K(Qt::Key_F13)}));
  EXPECT_EQ(d.rowText(KeyAction::DataForward), QStringLiteral("PgDown、F13"));

  d.dialog.selectAction(KeyAction::Backlight);
  d.dialog.actionKeys()->setCurrentRow(0);
  QTest::mouseClick(d.dialog.removeButton(), Qt::LeftButton);
  EXPECT_EQ(d.rowText(KeyAction::Backlight), QStringLiteral("（なし）"));

  QTest::mouseClick(d.dialog.defaultsButton(), Qt::LeftButton);
  EXPECT_TRUE(d.dialog.map() == KeyMap::Defaults());
  EXPECT_EQ(d.rowText(KeyAction::DataForward), QStringLiteral("PgDown、→"));
}

TEST(KeyDialog, ShowsThatItIsRecording) {
  ShownDialog d;
  const QImage idle = d.dialog.recorder()->grab().toImage();
  QTest::mouseClick(d.dialog.recorder(), Qt::LeftButton);
  const QImage recording = d.dialog.recorder()->grab().toImage();
  EXPECT_NE(idle, recording);
  EXPECT_EQ(d.dialog.recorder()->text(), QStringLiteral("キーを押してください…"));
  d.press(Qt::Key_F13);
  EXPECT_EQ(d.dialog.recorder()->grab().toImage().size(), idle.size());
  EXPECT_EQ(d.dialog.recorder()->text(), QStringLiteral("キーを追加"));
}

TEST(KeyDialog, OkHandsBackTheKeysAndCancelLeavesThem) {
  for (bool ok : {true, false}) {
    KeyMap map = KeyMap::Defaults();
    QObject scope;  // the timer dies with this round, had the dialog never opened
    QTimer::singleShot(0, &scope, [ok] {
      auto* dialog = qobject_cast<KeyDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->selectAction(KeyAction::DataBack);
      QTest::mouseClick(dialog->recorder(), Qt::LeftButton);
      QTest::keyClick(dialog->recorder(), Qt::Key_F15);
      if (ok) dialog->accept();
      else dialog->reject();
    });
    EXPECT_EQ(KeyDialog::Run(nullptr, map), ok);
    EXPECT_EQ(map.holder(K(Qt::Key_F15)), ok ? std::optional(KeyAction::DataBack) : std::nullopt);
  }
}
