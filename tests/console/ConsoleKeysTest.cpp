// The board driven by keys through its real windows: key events sent to the active window (so
// they reach whatever holds the focus, as a keyboard's do), the panel's cells and strip read
// back, the focus walked with Tab, and the key dialog's choice carried over a restart.
#include "route/FareFiles.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "route/DataIo.h"
#include "console/FocusMark.h"
#include "console/KeyDialog.h"
#include "input/KeyMap.h"
#include "input/KeyRouter.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "settings/SettingsRecord.h"
#include "sound/mdlM_Tape.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace consoletest;

namespace {

class LampWaiter : public testsupport::RecordingWaiter {
public:
  std::function<void()> onWait;
  void wait(int ms) override {
    RecordingWaiter::wait(ms);
    if (onWait) onWait();
  }
};

class FakeVoice : public sound::Voice {
public:
  explicit FakeVoice(QStringList* spoken) : spoken_(spoken) {}
  void Speak(const QString& text) override { *spoken_ << text; }
  void Stop() override { *spoken_ << QStringLiteral("(stop)"); }
  int32_t Status() override { return sound::kSpeechIdle; }
  void ShowAdjust(QWidget*, const QString&) override {}

private:
  QStringList* spoken_;
};

QByteArray sampleRoute() {
  QFile f(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A key typed on the keyboard: "/", "1", "2" ... or a named key.
struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};
constexpr auto Num = Qt::KeypadModifier;

class ConsoleKeys : public ::testing::Test {
protected:
  testsupport::Stubs stubs;
  LampWaiter lamp;
  FareDir dir;
  QStringList spoken;
  testsupport::LampTestClock rideClock;
  std::unique_ptr<Program> program;

  void SetUp() override {
    QFile::remove(KeyFilePath());
    ApiLib::setWaiter(&lamp);
    dir.write(QStringLiteral("12.hy3"), sampleRoute());
    dir.write(QStringLiteral("12tp.csv"),
              ApiLib::ToSjis(QStringLiteral("\"ご乗車ありがとうございます。\",0,0\r\n"
                                            "\"次は、市役所前です。\",0,0\r\n")));
    start();
  }
  void start() {
    program = std::make_unique<Program>(&rideClock.clock);
    program->tape().setVoiceFactory([this] { return std::make_unique<FakeVoice>(&spoken); });
    rideClock.waits = &lamp.waits;
    rideClock.during = [this] { if (lamp.onWait) lamp.onWait(); };
    rideClock.follow(program->ride());
    program->Start();
    program->settings().dataDir.FareDataDir = dir.path();
    program->settings().dataDir.TapeDataDir = dir.path();
    DegitColorInfo& d = program->settings().degitColor;
    d.ShowStopOrder = d.ShowSeiriNum = d.ShowRouteNum = d.ShowDataColumn = 0;
    program->settings().seiriken.UseSeiriPrev = 0;
    for (int i = 1; i <= 50; ++i) {
      panel().Degit(i)->setZeroMode(0);
      panel().Degit(i)->setFillZero(0);
      panel().Degit(i)->setShift(0);
    }
    program->iniRecord().ctl = CtlInfo{};
    program->iniRecord().ctl.ChimeiSpeed = 1;
    ctl().SetCtrlDataInfo(program->iniRecord().ctl);
    activate(&ctl());
  }
  void TearDown() override {
    program.reset();
    QFile::remove(KeyFilePath());
  }

  frmCtl& ctl() { return program->console(); }
  Form1& panel() { return program->panel(); }
  template <class W = QWidget>
  W* find(const QString& name) {
    W* w = ctl().findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  QString cell(int i) { return panel().Degit(i)->shownText().trimmed(); }
  QString strip() { return panel().ChimeiCtl()->currentName(); }
  QString label(int i) { return find<QLabel>(QStringLiteral("Label2_%1").arg(i))->text(); }
  // Each list's selected row, -1 for none.
  std::vector<int> rows(const char* name, int count) {
    std::vector<int> r;
    for (int i = 0; i < count; ++i) {
      const QList<QListWidgetItem*> sel =
          find<QListWidget>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i))->selectedItems();
      r.push_back(sel.isEmpty() ? -1 : sel.first()->text().toInt());
    }
    return r;
  }

  void activate(QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  QWidget* active() { return QApplication::activeWindow(); }
  void press(Key k) {
    QWidget* to = active();
    if (!to) {
      ADD_FAILURE() << "no window is active to take the key";
      return;
    }
    QTest::keyClick(to->windowHandle(), k.key, k.mods);
  }
  void type(std::initializer_list<Key> keys) {
    for (Key k : keys) press(k);
  }
  void typeRoute() {
    type({{Qt::Key_Slash}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Minus}, {Qt::Key_1}, {Qt::Key_Return}});
  }
};

}  // namespace

TEST_F(ConsoleKeys, KeysSetTheRouteAndStepTheBoardFromEitherWindow) {
  struct Case {
    const char* name;
    bool panelActive;
    std::vector<Key> route;  // the route 12, section 1 and the reset
    Key forward, back;
  } cases[] = {
      {"console, main keys", false,
       {{Qt::Key_Slash}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Minus}, {Qt::Key_1}, {Qt::Key_Return}},
       {Qt::Key_PageDown}, {Qt::Key_PageUp}},
      {"console, number pad", false,
       {{Qt::Key_Slash, Num}, {Qt::Key_1, Num}, {Qt::Key_2, Num}, {Qt::Key_Minus, Num},
        {Qt::Key_1, Num}, {Qt::Key_Enter, Num}},
       {Qt::Key_Right}, {Qt::Key_Left}},
      {"panel", true,
       {{Qt::Key_Slash}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Minus}, {Qt::Key_1}, {Qt::Key_Return}},
       {Qt::Key_PageDown}, {Qt::Key_Left}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lamp.waits.clear();
    activate(c.panelActive ? static_cast<QWidget*>(&panel()) : &ctl());
    for (Key k : c.route) press(k);
    EXPECT_EQ(label(0), QStringLiteral("12"));
    EXPECT_EQ(label(2), QStringLiteral("1"));
    EXPECT_EQ(lamp.waits, QList<int>{3000});
    EXPECT_TRUE(stubs.boxes.shown.isEmpty());
    EXPECT_EQ(cell(1), QStringLiteral("170"));
    EXPECT_EQ(strip(), QStringLiteral("駅前"));
    press(c.forward);
    EXPECT_EQ(strip(), QStringLiteral("市役所前"));
    EXPECT_EQ(cell(1), QStringLiteral("190"));
    press(c.forward);
    EXPECT_EQ(strip(), QStringLiteral("中央通り"));
    press(c.back);
    press(c.back);
    press(c.back);  // at the first stop: nothing moves
    EXPECT_EQ(strip(), QStringLiteral("駅前"));
    EXPECT_EQ(program->ride().route().CurrentIndex, 0);
  }
}

TEST_F(ConsoleKeys, TheListPanelTakesTheSameKeys) {
  press({Qt::Key_F6});
  EXPECT_EQ(ctl().BackPanel(), 1);
  EXPECT_TRUE(find("Frame1_0")->isVisible());
  EXPECT_FALSE(find("Frame1_1")->isVisible());

  type({{Qt::Key_Slash}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Minus}, {Qt::Key_3}, {Qt::Key_4}});
  EXPECT_EQ(rows("List2", 5), (std::vector<int>{-1, -1, -1, 1, 2}));
  EXPECT_EQ(rows("List3", 3), (std::vector<int>{-1, 3, 4}));
  press({Qt::Key_Backspace});
  EXPECT_EQ(rows("List3", 3), (std::vector<int>{-1, -1, 3}));
  EXPECT_EQ(label(0), QString());  // the keypad behind is not touched
  press({Qt::Key_Return});
  ASSERT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_EQ(program->ride().route().RouteNo, QStringLiteral("12"));
  EXPECT_EQ(strip(), QStringLiteral("中央通り"));  // section 3

  // A route clicked into the lists is typed over the same way.
  press({Qt::Key_Slash});
  EXPECT_EQ(rows("List2", 5), (std::vector<int>{-1, -1, -1, -1, -1}));
  for (int d : {1, 2, 3, 4, 5, 6}) press({Qt::Key(Qt::Key_0 + d)});
  EXPECT_EQ(rows("List2", 5), (std::vector<int>{1, 2, 3, 4, 5}));  // five digits, as the keypad
  press({Qt::Key_Escape});
  EXPECT_EQ(rows("List2", 5), (std::vector<int>{-1, -1, -1, -1, -1}));
  EXPECT_EQ(rows("List3", 3), (std::vector<int>{-1, -1, -1}));

  press({Qt::Key_F6});
  EXPECT_EQ(ctl().BackPanel(), 0);
  EXPECT_TRUE(find("Frame1_1")->isVisible());
  EXPECT_FALSE(find("Frame1_0")->isVisible());
}

TEST_F(ConsoleKeys, BackspaceTakesBackADigitAndEscapeClearsTheEntry) {
  type({{Qt::Key_Slash}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_3}, {Qt::Key_Backspace}});
  EXPECT_EQ(label(0), QStringLiteral("12"));
  type({{Qt::Key_Minus}, {Qt::Key_4}, {Qt::Key_Backspace}, {Qt::Key_Backspace}, {Qt::Key_5}});
  EXPECT_EQ(label(2), QStringLiteral("5"));
  EXPECT_EQ(label(0), QStringLiteral("12"));
  press({Qt::Key_Escape});
  EXPECT_EQ(label(0), QString());
  EXPECT_EQ(label(2), QString());
  press({Qt::Key_7});  // as at start: a digit before "系統" is the section
  EXPECT_EQ(label(2), QStringLiteral("7"));
}

TEST_F(ConsoleKeys, MappedKeysActWhateverButtonHasTheFocusAndArrowsMoveTheFocusedBar) {
  typeRoute();
  // "データ送り" clicked once keeps the focus: Enter is still "リセット", not another step.
  auto* forward = find<QPushButton>(QStringLiteral("Command2_1"));
  forward->setFocus(Qt::TabFocusReason);
  press({Qt::Key_Return});
  EXPECT_EQ(lamp.waits, (QList<int>{3000, 3000}));
  EXPECT_EQ(strip(), QStringLiteral("駅前"));
  // Space is in no action of the defaults: it presses the focused button.
  press({Qt::Key_Space});
  EXPECT_EQ(strip(), QStringLiteral("市役所前"));
  press({Qt::Key_Space});
  EXPECT_EQ(strip(), QStringLiteral("中央通り"));
  EXPECT_EQ(lamp.waits, (QList<int>{3000, 3000}));

  auto* speed = find<QScrollBar>(QStringLiteral("HScroll1_0"));
  EXPECT_EQ(speed->focusPolicy(), Qt::StrongFocus);
  speed->setFocus(Qt::TabFocusReason);
  type({{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Left}});
  EXPECT_EQ(speed->value(), 3);
  EXPECT_EQ(find<QLabel>(QStringLiteral("Label1_0"))->text(), QStringLiteral("3"));
  EXPECT_EQ(panel().ChimeiCtl()->Speed(), 3);
  press({Qt::Key_PageDown});  // the clicker's key still steps
  EXPECT_EQ(strip(), QStringLiteral("県立病院前"));
  EXPECT_EQ(speed->value(), 3);

  // A keypad key reached with Tab (as after OK in the options dialog): Enter sets the route,
  // Space types the key.
  auto* seven = find<QPushButton>(QStringLiteral("CommandButton1_7"));
  EXPECT_EQ(seven->focusPolicy(), Qt::TabFocus);
  seven->setFocus(Qt::TabFocusReason);
  press({Qt::Key_Return});
  EXPECT_EQ(label(2), QStringLiteral("1"));
  EXPECT_EQ(lamp.waits, (QList<int>{3000, 3000, 3000}));
  press({Qt::Key_Space});
  EXPECT_EQ(label(2), QStringLiteral("17"));
}

TEST_F(ConsoleKeys, AFootSwitchOnSpaceStepsWhereTheFocusRestsOnReset) {
  KeyMap keys = KeyMap::Defaults();
  keys.assign(KeyAction::DataForward, QKeyCombination(Qt::Key_Space));
  program->keys().setMap(keys);
  typeRoute();
  QWidget* reset = QApplication::focusWidget();
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->objectName(), QStringLiteral("Command1_1"));  // where the focus starts
  press({Qt::Key_Space});
  press({Qt::Key_Space});
  EXPECT_EQ(strip(), QStringLiteral("中央通り"));
  EXPECT_EQ(lamp.waits, QList<int>{3000}) << "the route was not set again";
}

TEST(KeyUseWarning, NamesTheKeysThatMoveTheFocusOrThatThePanelUses) {
  for (QKeyCombination k : {QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::Key_F11),
                            QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_Minus)})
    EXPECT_FALSE(KeyUseWarning(k).isEmpty()) << KeyText(k).toStdString();
  for (QKeyCombination k : {QKeyCombination(Qt::Key_F13), QKeyCombination(Qt::Key_PageDown),
                            QKeyCombination(Qt::Key_Space), QKeyCombination(Qt::Key_Minus)})
    EXPECT_TRUE(KeyUseWarning(k).isEmpty()) << KeyText(k).toStdString();
}

TEST_F(ConsoleKeys, TheOtherKeysDoWhatTheirControlsDoAndNothingWhereTheyAreOff) {
  press({Qt::Key_F2});  // "表示消去" is off before a route is set
  EXPECT_FALSE(find<QCheckBox>(QStringLiteral("Check1"))->isChecked());
  press({Qt::Key_PageDown});
  EXPECT_EQ(program->ride().route().RecordCount, 0);

  typeRoute();
  press({Qt::Key_F3});
  EXPECT_TRUE(find<QCheckBox>(QStringLiteral("Check2"))->isChecked());
  press({Qt::Key_PageDown});
  EXPECT_EQ(cell(1), QStringLiteral("380"));  // late night from the next step

  press({Qt::Key_F2});
  EXPECT_TRUE(find<QCheckBox>(QStringLiteral("Check1"))->isChecked());
  EXPECT_EQ(cell(1), QString());
  // While the board is blank the panels and the step buttons are off, and so are their keys.
  type({{Qt::Key_PageDown}, {Qt::Key_Slash}, {Qt::Key_9}, {Qt::Key_F6}});
  EXPECT_EQ(program->ride().route().CurrentIndex, 1);
  EXPECT_EQ(label(0), QStringLiteral("12"));
  EXPECT_EQ(ctl().BackPanel(), 0);
  press({Qt::Key_F2});
  EXPECT_EQ(cell(1), QStringLiteral("380"));

  for (int expected : {1, 2, 0}) {
    press({Qt::Key_F4});
    EXPECT_EQ(ctl().selectedBacklight(), expected);
  }

  // The tape: the route's announcements, forward, back and stop.
  ASSERT_TRUE(find(QStringLiteral("cmdTapeNext"))->isEnabled());
  spoken.clear();
  type({{Qt::Key_F8}, {Qt::Key_F8}, {Qt::Key_F7}, {Qt::Key_F9}});
  QStringList said = spoken;
  said.removeAll(QStringLiteral("(stop)"));
  EXPECT_EQ(said, (QStringList{QStringLiteral("ご乗車ありがとうございます。"),
                               QStringLiteral("次は、市役所前です。"),
                               QStringLiteral("ご乗車ありがとうございます。")}));
  ASSERT_FALSE(spoken.isEmpty());
  EXPECT_EQ(spoken.last(), QStringLiteral("(stop)"));  // ■

  // The preview's copy: only the preview that shows is copied.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  press({Qt::Key_C, Qt::ControlModifier});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  find<QPushButton>(QStringLiteral("Check4"))->click();
  press({Qt::Key_C, Qt::ControlModifier});
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
}

TEST_F(ConsoleKeys, StepsAlreadyQueuedEachShowTheCellsUnderTheirOwnName) {
  // Key repeat, a bouncing foot switch or a busy machine: the second "データ送り" is waiting in
  // the queue while the first one draws. The board must end on one stop, cells and name alike.
  typeRoute();
  ASSERT_EQ(strip(), QStringLiteral("駅前"));
  QWindow* to = active()->windowHandle();
  for (int i = 0; i < 2; ++i) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier));
  }
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(program->ride().position(), 3);
  EXPECT_EQ(strip(), QStringLiteral("中央通り"));
  EXPECT_EQ(cell(1), QStringLiteral("220"));
  EXPECT_EQ(cell(3), QStringLiteral("170"));
}

TEST_F(ConsoleKeys, AMistypedRouteKeepsTheRunningRouteAndItsAnnouncements) {
  typeRoute();
  press({Qt::Key_PageDown});
  ASSERT_EQ(strip(), QStringLiteral("市役所前"));
  ASSERT_TRUE(find(QStringLiteral("cmdTapeNext"))->isEnabled());
  // Route 99 has no fare data: the error, and route 12 goes on with its tape.
  type({{Qt::Key_Slash}, {Qt::Key_9}, {Qt::Key_9}, {Qt::Key_Minus}, {Qt::Key_1}, {Qt::Key_Return}});
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(find(QStringLiteral("grpM_Tape"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("cmdTapeNext"))->isEnabled());
  EXPECT_EQ(program->tape().TapeCount(), 2);
  press({Qt::Key_PageDown});
  EXPECT_EQ(strip(), QStringLiteral("中央通り"));
  spoken.clear();
  press({Qt::Key_F8});
  spoken.removeAll(QStringLiteral("(stop)"));
  EXPECT_EQ(spoken, QStringList{QStringLiteral("ご乗車ありがとうございます。")});
}

TEST_F(ConsoleKeys, TheConsoleShowsWhichAnnouncementComesNext) {
  auto* position = find<QLabel>(QStringLiteral("lblTapePosition"));
  typeRoute();
  EXPECT_EQ(position->toolTip(), QStringLiteral("次の放送：1/2「ご乗車ありがとうございます。」"));
  // データ送り moves the display only: the tape still stands at its first entry, and says so.
  press({Qt::Key_PageDown});
  EXPECT_EQ(position->toolTip(), QStringLiteral("次の放送：1/2「ご乗車ありがとうございます。」"));
  press({Qt::Key_F8});
  EXPECT_EQ(position->toolTip(), QStringLiteral("次の放送：2/2「次は、市役所前です。」"));
  press({Qt::Key_F8});
  EXPECT_EQ(position->toolTip(), QStringLiteral("次の放送：なし（2 件すべて済み）"));
  EXPECT_EQ(program->ride().tapePosition(), 2) << "the ride knows where the tape stands";
  // The line is drawn inside the tape frame, whole in height.
  QWidget* frame = find(QStringLiteral("grpM_Tape"));
  const QRect line = QRect(position->mapTo(frame, QPoint(0, 0)), position->size());
  EXPECT_TRUE(frame->rect().contains(line)) << line.y() << "+" << line.height();
  EXPECT_GE(line.height(), position->fontMetrics().height());
  const QImage shot = ctl().grab().toImage();
  testsupport::SaveShot(shot, QStringLiteral("console-tape-position.png"));
}

TEST_F(ConsoleKeys, AnAnnouncementFileThatDoesNotReadSaysWhereOnTheConsole) {
  dir.write(QStringLiteral("12tp.csv"), ApiLib::ToSjis(QStringLiteral("\"ご乗車ありがとうございます。\",0,0\r\n"
                                                                   "\"次は、市役所前です。\",x,0\r\n")));
  typeRoute();
  const QString said = find<QLabel>(QStringLiteral("lblTapePosition"))->toolTip();
  EXPECT_TRUE(said.startsWith(QStringLiteral("放送データを読めません"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("12tp.csv の 2 行目"))) << said.toStdString();
  EXPECT_EQ(strip(), QStringLiteral("駅前")) << "the fares run without their announcements";
}

TEST_F(ConsoleKeys, KeysDuringTheLampTestChangeNothing) {
  type({{Qt::Key_Slash}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Minus}, {Qt::Key_1}});
  lamp.onWait = [this] {
    type({{Qt::Key_PageDown}, {Qt::Key_Slash}, {Qt::Key_9}, {Qt::Key_Return}, {Qt::Key_F3},
          {Qt::Key_F6}, {Qt::Key_F8}});
  };
  press({Qt::Key_Return});
  lamp.onWait = nullptr;
  EXPECT_EQ(lamp.waits, QList<int>{3000});  // one route setting, not a second from the Enter
  EXPECT_EQ(program->ride().route().CurrentIndex, 0);
  EXPECT_EQ(strip(), QStringLiteral("駅前"));
  EXPECT_EQ(label(0), QStringLiteral("12"));
  EXPECT_FALSE(find<QCheckBox>(QStringLiteral("Check2"))->isChecked());
  EXPECT_EQ(ctl().BackPanel(), 0);
  EXPECT_TRUE(spoken.isEmpty());
}

TEST_F(ConsoleKeys, KeysDuringTheRealLampTestAreSwallowedLikeClicks) {
  rideClock.waitOutLampTest = false;  // the real three seconds, input swallowed meanwhile
  type({{Qt::Key_Slash}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Minus}, {Qt::Key_1}});
  QTimer::singleShot(300, program.get(), [this] { type({{Qt::Key_PageDown}, {Qt::Key_Slash}, {Qt::Key_F3}}); });
  press({Qt::Key_Return});
  rideClock.runRealTime(Ride::kLampTestMs + 300);
  EXPECT_EQ(strip(), QStringLiteral("駅前"));
  EXPECT_EQ(program->ride().route().CurrentIndex, 0);
  EXPECT_EQ(label(0), QStringLiteral("12"));
  EXPECT_FALSE(find<QCheckBox>(QStringLiteral("Check2"))->isChecked());
  press({Qt::Key_PageDown});  // and afterwards keys work again
  EXPECT_EQ(strip(), QStringLiteral("市役所前"));
}

TEST_F(ConsoleKeys, TabWalksTheTapeButtonsAsTheyStandAndShiftF10OpensTheMenu) {
  typeRoute();
  QWidget* back = find(QStringLiteral("cmdTapeBack"));
  back->setFocus(Qt::TabFocusReason);
  QStringList order;
  for (int i = 0; i < 3; ++i) {
    press({Qt::Key_Tab});
    order << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(order, (QStringList{"cmdTapeNext", "cmdTapeStop", "cmdTapeSet"}));
  press({Qt::Key_Tab, Qt::ShiftModifier});
  press({Qt::Key_Tab, Qt::ShiftModifier});
  press({Qt::Key_Tab, Qt::ShiftModifier});
  EXPECT_EQ(QApplication::focusWidget(), back);

  ASSERT_FALSE(ctl().MnuConsole()->isVisible());
  press({Qt::Key_F10, Qt::ShiftModifier});
  EXPECT_TRUE(ctl().MnuConsole()->isVisible());
  ctl().MnuConsole()->hide();
}

TEST_F(ConsoleKeys, TabWalksOnlyTheShownPanelWithAFocusRingAtEveryStop) {
  typeRoute();
  press({Qt::Key_PageDown});  // at the second stop every control is enabled, both steps too
  for (int front : {1, 0}) {
    SCOPED_TRACE(front == 1 ? "keypad in front" : "lists in front");
    if (front == 0) press({Qt::Key_F6});
    QWidget* hidden = find(QStringLiteral("Frame1_%1").arg(1 - front));
    QWidget* shown = find(QStringLiteral("Frame1_%1").arg(front));
    ASSERT_FALSE(hidden->isVisible());
    find(QStringLiteral("Command2_1"))->setFocus(Qt::TabFocusReason);
    auto* mark = ctl().findChild<FocusMark*>();
    ASSERT_NE(mark, nullptr);
    QSet<QWidget*> reached;
    int inShown = 0;
    for (int i = 0; i < 80; ++i) {
      press({Qt::Key_Tab});
      QWidget* f = QApplication::focusWidget();
      ASSERT_NE(f, nullptr);
      EXPECT_FALSE(hidden->isAncestorOf(f)) << f->objectName().toStdString();
      EXPECT_TRUE(f->isVisible()) << f->objectName().toStdString();
      if (shown->isAncestorOf(f)) ++inShown;
      reached.insert(f);
      // The ring: the highlight colour all round the control.
      EXPECT_EQ(mark->target(), f);
      const QImage shot = ctl().grab().toImage();
      const QRect ring = FocusMark::RingRect(f);
      const QColor hi = ctl().palette().color(QPalette::Active, QPalette::Highlight);
      for (QPoint p : {ring.topLeft(), ring.bottomRight(), QPoint(ring.center().x(), ring.top()),
                       QPoint(ring.left(), ring.center().y())})
        if (shot.rect().contains(p))
          EXPECT_EQ(QColor(shot.pixel(p)), hi) << f->objectName().toStdString();
    }
    EXPECT_GT(inShown, 0);
    for (const char* name : {"HScroll1_0", "HScroll1_1", "Command2_0", "Check1", "Command4"})
      EXPECT_TRUE(reached.contains(find(QString::fromLatin1(name)))) << name;
    if (front == 1) {
      EXPECT_TRUE(reached.contains(find(QStringLiteral("CommandButton1_7"))));
      EXPECT_TRUE(reached.contains(find(QStringLiteral("CommandButton1_10"))));
    }

    // What a screen reader is told: the panel behind does not show, none of its controls do.
    for (QWidget* w : hidden->findChildren<QWidget*>()) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      if (a) EXPECT_TRUE(a->state().invisible) << w->objectName().toStdString();
    }
    QAccessibleInterface* front_ = QAccessible::queryAccessibleInterface(
        find(QStringLiteral("Command1_%1").arg(front)));
    ASSERT_NE(front_, nullptr);
    EXPECT_FALSE(front_->state().invisible);
  }
}

TEST_F(ConsoleKeys, ToolTipsNameTheKeys) {
  EXPECT_EQ(find(QStringLiteral("Command2_1"))->toolTip(), QStringLiteral("データ送り（キー：PgDown、→）"));
  EXPECT_EQ(find(QStringLiteral("Command1_1"))->toolTip(), QStringLiteral("リセット（キー：Enter、テンキーEnter）"));
  EXPECT_EQ(find(QStringLiteral("CommandButton1_10"))->toolTip(), QStringLiteral("系統（キー：/、テンキー/）"));
  EXPECT_EQ(find(QStringLiteral("CommandButton1_3"))->toolTip(), QStringLiteral("数字 3（キー：3、テンキー3）"));
  EXPECT_EQ(find(QStringLiteral("Check2"))->toolTip(),
            QStringLiteral("運賃を2倍で表示します（次の表示更新から）（キー：F3）"));
  EXPECT_TRUE(find(QStringLiteral("Frame1_1"))->toolTip().endsWith(QStringLiteral("（キー：F6）")));
  EXPECT_EQ(find(QStringLiteral("cmdTapeStop"))->toolTip(), QStringLiteral("放送 ■（停止）（キー：F9、Media Stop）"));
  EXPECT_TRUE(find(QStringLiteral("List2_0"))->toolTip().contains(QStringLiteral("/、テンキー/")));
  EXPECT_TRUE(find(QStringLiteral("picSeirikenPrev"))->toolTip().endsWith(QStringLiteral("（キー：Ctrl+C）")));
}

TEST_F(ConsoleKeys, ARecordedKeyIsSavedAtOnceSurvivesARestartAndWorks) {
  // The console's right-click menu opens the dialog; the foot switch's F13 goes to データ送り.
  QObject scope;  // the timers here die with the test, had the dialog never opened
  QTimer::singleShot(0, &scope, [] {
    auto* dialog = qobject_cast<KeyDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->note()->text().isEmpty());  // no key file yet: nothing to say
    dialog->selectAction(KeyAction::DataForward);
    QTest::mouseClick(dialog->recorder(), Qt::LeftButton);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_F13);
    dialog->accept();
  });
  QAction* keys = ctl().findChild<QAction*>(QStringLiteral("MnuKeys"));
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(ctl().MnuConsole()->actions().contains(keys));
  // Right-clicking a control without a menu of its own, or the Menu key, opens it; the
  // preview keeps its own.
  struct Case {
    const char* on;
    QContextMenuEvent::Reason reason;
    bool opens;
  } menus[] = {{"Command4", QContextMenuEvent::Mouse, true},
               {"Frame6", QContextMenuEvent::Keyboard, true},
               {"picSeirikenPrev", QContextMenuEvent::Mouse, false}};
  find<QPushButton>(QStringLiteral("Check4"))->click();  // the preview shows
  for (const Case& m : menus) {
    QWidget* w = find(QString::fromLatin1(m.on));
    QContextMenuEvent e(m.reason, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &e);
    EXPECT_EQ(ctl().MnuConsole()->isVisible(), m.opens) << m.on;
    ctl().MnuConsole()->hide();
  }
  activate(&ctl());
  keys->trigger();
  ASSERT_TRUE(QFileInfo(KeyFilePath()).isFile());
  EXPECT_EQ(program->keys().map().holder(QKeyCombination(Qt::Key_F13)), KeyAction::DataForward);
  EXPECT_TRUE(find(QStringLiteral("Command2_1"))->toolTip().contains(QStringLiteral("F13")));

  program.reset();
  start();
  EXPECT_EQ(program->keys().map().holder(QKeyCombination(Qt::Key_F13)), KeyAction::DataForward);
  typeRoute();
  press({Qt::Key_F13});
  EXPECT_EQ(strip(), QStringLiteral("市役所前"));
  activate(&panel());
  press({Qt::Key_F13});
  EXPECT_EQ(strip(), QStringLiteral("中央通り"));
}

TEST_F(ConsoleKeys, AJunkKeyFileMeansTheDefaultsWithoutAMessageAndTheDialogSaysWhy) {
  program.reset();
  QDir().mkpath(QFileInfo(KeyFilePath()).absolutePath());
  {
    QFile f(KeyFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    static const char junk[] = "DataForward = F13\n\x01\x02\xff\xfe garbage";
    f.write(junk, sizeof junk - 1);
  }
  start();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_TRUE(program->keys().map() == KeyMap::Defaults());
  typeRoute();
  press({Qt::Key_PageDown});
  EXPECT_EQ(strip(), QStringLiteral("市役所前"));

  QString note;
  QObject scope;
  QTimer::singleShot(0, &scope, [&note] {
    auto* dialog = qobject_cast<KeyDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    note = dialog->note()->text();
    dialog->reject();
  });
  program->ShowKeys();
  EXPECT_TRUE(note.contains(QStringLiteral("既定のキー"))) << note.toStdString();
}

TEST_F(ConsoleKeys, AKeyFileThatCannotBeWrittenSaysSoAndTheKeysStillWork) {
  // A file where the key file's folder should be: the save cannot happen.
  const QString folder = QFileInfo(KeyFilePath()).absolutePath();
  const QString aside = folder + QStringLiteral(".aside");
  QDir().mkpath(folder);
  ASSERT_TRUE(QDir().rename(folder, aside));
  {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  QObject scope;
  QTimer::singleShot(0, &scope, [] {
    auto* dialog = qobject_cast<KeyDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->selectAction(KeyAction::DataBack);
    QTest::mouseClick(dialog->recorder(), Qt::LeftButton);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_F14);
    dialog->accept();
  });
  program->ShowKeys();
  QFile::remove(folder);
  QDir().rename(aside, folder);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith(QStringLiteral("キー操作を保存できませんでした。")))
      << stubs.boxes.shown[0].text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(KeyFilePath()));
  activate(&ctl());
  typeRoute();
  press({Qt::Key_PageDown});
  press({Qt::Key_F14});  // for this run
  EXPECT_EQ(strip(), QStringLiteral("駅前"));
}

TEST_F(ConsoleKeys, AKeyFileWithLinesThatDoNotReadKeepsTheOthersAndIsReplacedOnlyOnTheUsersWord) {
  program.reset();
  const QString path = KeyFilePath();
  const QString folder = QFileInfo(path).absolutePath();
  const QByteArray mine = "DataForward = PageDown\nDataForward = F13\nLateNight = Banana\n";
  QDir().mkpath(folder);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mine);
  }
  auto readKeyFile = [&path] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  auto keptAside = [&folder] {
    return QDir(folder).entryList({QStringLiteral("keys.ini.broken-*")}, QDir::Files);
  };
  start();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  typeRoute();
  press({Qt::Key_F13});  // the lines that read count
  EXPECT_EQ(strip(), QStringLiteral("市役所前"));

  QString note;
  auto addF14ToDataBack = [&note] {
    QTimer::singleShot(0, [&note] {
      auto* dialog = qobject_cast<KeyDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      note = dialog->note()->text();
      dialog->selectAction(KeyAction::DataBack);
      QTest::mouseClick(dialog->recorder(), Qt::LeftButton);
      QTest::keyClick(dialog->windowHandle(), Qt::Key_F14);
      dialog->accept();
    });
  };
  // "No": the file stays as the user wrote it; the new key works until the end.
  stubs.boxes.answers = {ApiLib::MsgResult::No};
  addF14ToDataBack();
  program->ShowKeys();
  EXPECT_TRUE(note.contains(QStringLiteral("3 行目"))) << note.toStdString();
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(stubs.boxes.shown[0].buttons, ApiLib::MsgButtons::YesNo);
  EXPECT_TRUE(stubs.boxes.shown[0].text.contains(QStringLiteral("読めなかったところ")))
      << stubs.boxes.shown[0].text.toStdString();
  EXPECT_EQ(readKeyFile(), mine);
  EXPECT_TRUE(keptAside().isEmpty());
  activate(&ctl());
  press({Qt::Key_F14});
  EXPECT_EQ(strip(), QStringLiteral("駅前"));

  // "Yes": the file is replaced, and what the user wrote stays beside it.
  stubs.boxes.shown.clear();
  stubs.boxes.answers = {ApiLib::MsgResult::Yes};
  addF14ToDataBack();
  program->ShowKeys();
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(LoadKeyFile(path).map.holder(QKeyCombination(Qt::Key_F14)), KeyAction::DataBack);
  EXPECT_TRUE(LoadKeyFile(path).problem.isEmpty());
  const QStringList aside = keptAside();
  ASSERT_EQ(aside.size(), 1);
  QFile kept(folder + QLatin1Char('/') + aside[0]);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), mine);
  kept.remove();
  // The file now reads whole: the next change asks nothing.
  stubs.boxes.shown.clear();
  addF14ToDataBack();
  program->ShowKeys();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
}
