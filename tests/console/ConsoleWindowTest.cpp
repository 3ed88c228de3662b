// The console driven as an operator drives it: the real widgets, found by name, clicked on the
// offscreen platform, with the panel's cells read back as text and pixels.
#include "route/FareFiles.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "route/DataIo.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace consoletest;

namespace {

// Sees the lamp test: what the cells show while the console holds.
class LampWaiter : public testsupport::RecordingWaiter {
public:
  std::function<void()> onWait;
  void wait(int ms) override {
    RecordingWaiter::wait(ms);
    if (onWait) onWait();
  }
};

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF local(pos);
  const QPointF global(w->mapToGlobal(pos));
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, local, global, button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  const QPoint c = w->rect().center();
  sendMouse(w, QEvent::MouseButtonPress, c);
  sendMouse(w, QEvent::MouseButtonRelease, c);
}

void clickRow(QListWidget* list, int row) {
  ASSERT_NE(list, nullptr);
  const QPoint c = list->visualItemRect(list->item(row)).center();
  sendMouse(list->viewport(), QEvent::MouseButtonPress, c);
  sendMouse(list->viewport(), QEvent::MouseButtonRelease, c);
}

// Pixels in the lit colour of the segments (0x72D2F8), anti-aliased edges aside.
int litPixels(const QImage& face) {
  int n = 0;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x) {
      const QColor c = face.pixelColor(x, y);
      if (c.red() > 0xE0 && c.green() > 0xB8 && c.blue() < 0xA0) ++n;
    }
  return n;
}

QByteArray sampleRoute() {
  QFile f(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ConsoleWindow : public ::testing::Test {
protected:
  testsupport::Stubs stubs;
  LampWaiter lamp;
  FareDir dir;
  testsupport::LampTestClock rideClock;
  std::unique_ptr<Program> program;

  void SetUp() override {
    ApiLib::setWaiter(&lamp);
    dir.write(QStringLiteral("12.hy3"), sampleRoute());
    program = std::make_unique<Program>(&rideClock.clock);
    rideClock.waits = &lamp.waits;
    rideClock.during = [this] { if (lamp.onWait) lamp.onWait(); };
    rideClock.follow(program->ride());
    program->Start();
    // Whatever a settings file left behind, the console starts from the fresh state here.
    program->settings().dataDir.FareDataDir = dir.path();
    DegitColorInfo& d = program->settings().degitColor;
    d.ShowStopOrder = d.ShowSeiriNum = d.ShowRouteNum = d.ShowDataColumn = 0;
    program->settings().seiriken.UseSeiriPrev = 0;
    program->settings().panel.PanelAuto = kOptionOn;
    program->settings().panel.PanelManual = 0;
    for (int i = 1; i <= 50; ++i) {
      panel().Degit(i)->setZeroMode(0);
      panel().Degit(i)->setFillZero(0);
      panel().Degit(i)->setShift(0);
    }
    program->iniRecord().ctl = CtlInfo{};
    program->iniRecord().ctl.ChimeiSpeed = 1;
    ctl().SetCtrlDataInfo(program->iniRecord().ctl);
    ctl().findChild<QRadioButton*>(QStringLiteral("Option4_0"))->setChecked(true);
  }
  void TearDown() override {
    program.reset();
  }

  frmCtl& ctl() { return program->console(); }
  Form1& panel() { return program->panel(); }
  template <class W = QWidget>
  W* find(const char* name) {
    W* w = ctl().findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString cell(int i) { return panel().Degit(i)->shownText().trimmed(); }
  QStringList cells() {
    QStringList l;
    for (int i = 1; i <= 50; ++i) l << cell(i);
    return l;
  }
  QString strip() { return panel().ChimeiCtl()->currentName(); }

  void keypadRoute(const QString& route, const QString& section) {
    click(find("CommandButton1_10"));
    for (QChar c : route) click(find(QStringLiteral("CommandButton1_%1").arg(c).toLatin1()));
    click(find("CommandButton1_11"));
    for (QChar c : section) click(find(QStringLiteral("CommandButton1_%1").arg(c).toLatin1()));
    click(find("Command1_1"));
  }
};

}  // namespace

TEST_F(ConsoleWindow, KeypadRouteSettingRunsTheLampTestThenShowsTheFirstStop) {
  EXPECT_EQ(ctl().windowTitle(), QStringLiteral("集中操作盤"));
  EXPECT_EQ(ctl().width(), 359);  // 5385 twips
  EXPECT_FALSE(find("Command2_0")->isEnabled());
  EXPECT_FALSE(find("Command2_1")->isEnabled());
  EXPECT_FALSE(find("Check1")->isEnabled());

  QStringList duringLamp;
  int litDuringLamp = 0;
  lamp.onWait = [&] {
    duringLamp = cells();
    litDuringLamp = litPixels(panel().Degit(1)->face());
    EXPECT_EQ(strip(), QStringLiteral("系統設定"));
  };
  keypadRoute(QStringLiteral("12"), QStringLiteral("1"));
  EXPECT_EQ(find<QLabel>("Label2_0")->text(), QStringLiteral("12"));
  EXPECT_EQ(find<QLabel>("Label2_2")->text(), QStringLiteral("1"));
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());

  EXPECT_EQ(lamp.waits, QList<int>{3000});
  EXPECT_EQ(duringLamp, QStringList(QVector<QString>(50, QStringLiteral("8888")).toList()));
  EXPECT_EQ(cell(1), QStringLiteral("170"));
  for (int i = 2; i <= 50; ++i) EXPECT_EQ(cell(i), QString()) << i;
  EXPECT_EQ(strip(), QStringLiteral("駅前"));
  const int litFare = litPixels(panel().Degit(1)->face());
  EXPECT_GT(litDuringLamp, litFare);
  EXPECT_GT(litFare, 0);
  EXPECT_EQ(litPixels(panel().Degit(2)->face()), 0);
  EXPECT_FALSE(find("Command2_0")->isEnabled());  // the first stop: nothing to go back to
  EXPECT_TRUE(find("Command2_1")->isEnabled());
  EXPECT_TRUE(find("Check1")->isEnabled());
}

TEST_F(ConsoleWindow, ListRouteSettingAndSteppingToBothEnds) {
  // The keypad shows at start; a double click on it brings the lists forward.
  auto* keypad = find<QGroupBox>("Frame1_1");
  sendMouse(keypad, QEvent::MouseButtonDblClick, QPoint(4, 120));
  EXPECT_EQ(ctl().BackPanel(), 1);
  const QObjectList stack = ctl().children();
  EXPECT_LT(stack.indexOf(find("Frame1_1")), stack.indexOf(find("Frame1_0")));  // lists on top

  const int route[5] = {0, 0, 0, 1, 2}, section[3] = {0, 0, 3};
  for (int i = 0; i < 5; ++i) clickRow(find<QListWidget>(QStringLiteral("List2_%1").arg(i).toLatin1()), route[i]);
  for (int i = 0; i < 3; ++i) clickRow(find<QListWidget>(QStringLiteral("List3_%1").arg(i).toLatin1()), section[i]);
  click(find("Command1_0"));
  ASSERT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_EQ(program->ride().route().RouteNo, QStringLiteral("00012"));

  // Record 3, 中央通り: fares from cell 3 on; cells 1 and 2 keep the 0 of the lamp test's end.
  EXPECT_EQ(strip(), QStringLiteral("中央通り"));
  EXPECT_EQ(panel().Degit(1)->Value(), DegitValue(0));
  EXPECT_EQ(panel().Degit(2)->Value(), DegitValue(0));
  EXPECT_EQ(cell(3), QStringLiteral("170"));
  EXPECT_EQ(cell(4), QString());

  auto* forward = find("Command2_1");
  auto* back = find("Command2_0");
  const QImage forwardLit = forward->grab().toImage();
  click(forward);
  EXPECT_EQ(strip(), QStringLiteral("県立病院前"));
  EXPECT_EQ(cell(3), QStringLiteral("190"));
  EXPECT_EQ(cell(4), QStringLiteral("170"));
  for (int i = 0; i < 7; ++i) click(forward);
  EXPECT_EQ(strip(), QStringLiteral("北町車庫"));
  const QStringList atEnd = cells();
  EXPECT_EQ(atEnd.mid(2, 9), (QStringList{"360", "340", "310", "290", "270", "240", "220", "190", "170"}));
  // The last stop: "データ送り" is dark, and drawn so; a click on it moves nothing.
  EXPECT_FALSE(forward->isEnabled());
  EXPECT_NE(forward->grab().toImage(), forwardLit);
  sendMouse(forward, QEvent::MouseButtonPress, forward->rect().center());
  sendMouse(forward, QEvent::MouseButtonRelease, forward->rect().center());
  EXPECT_EQ(program->ride().route().CurrentIndex, 10);
  EXPECT_EQ(cells(), atEnd);

  for (int i = 0; i < 10; ++i) click(back);
  EXPECT_TRUE(forward->isEnabled());
  EXPECT_EQ(forward->grab().toImage(), forwardLit);
  EXPECT_EQ(program->ride().route().CurrentIndex, 0);
  EXPECT_EQ(strip(), QStringLiteral("駅前"));
  const QStringList atStart = cells();
  EXPECT_EQ(atStart[2], QString());  // record 1 has no fare for ticket 3
  EXPECT_FALSE(back->isEnabled());  // the first stop
  EXPECT_EQ(program->ride().route().CurrentIndex, 0);
  EXPECT_EQ(cells(), atStart);
}

TEST_F(ConsoleWindow, LateNightDisplayClearAndBacklight) {
  keypadRoute(QStringLiteral("12"), QStringLiteral("1"));
  click(find("Frame6")->findChild<QCheckBox*>(QStringLiteral("Check2")));
  EXPECT_EQ(cell(1), QStringLiteral("170"));  // the box itself changes nothing yet
  click(find("Command2_1"));
  EXPECT_EQ(cell(1), QStringLiteral("380"));
  EXPECT_EQ(cell(2), QStringLiteral("340"));

  auto* clear = find<QCheckBox>("Check1");
  click(clear);
  EXPECT_EQ(cells(), QStringList(QVector<QString>(50, QString()).toList()));
  EXPECT_EQ(litPixels(panel().Degit(1)->face()), 0);
  EXPECT_EQ(strip(), QString());
  for (const char* name : {"Command2_0", "Command2_1", "Frame1_0", "Frame1_1", "Frame6", "grpM_Tape"})
    EXPECT_FALSE(find(name)->isEnabled()) << name;
  EXPECT_FALSE(panel().Timer1()->isActive());
  click(clear);
  EXPECT_EQ(cell(1), QStringLiteral("380"));
  EXPECT_EQ(strip(), QStringLiteral("市役所前"));
  for (const char* name : {"Command2_0", "Command2_1", "Frame1_0", "Frame1_1", "Frame6"})
    EXPECT_TRUE(find(name)->isEnabled()) << name;
  EXPECT_FALSE(panel().Timer1()->isActive());  // this board has no clock

  const QImage offFace = panel().picture().toImage();
  click(find("Option4_2"));
  EXPECT_EQ(ctl().selectedBacklight(), 2);
  EXPECT_EQ(panel().lblSeiriNum(7)->palette().color(QPalette::WindowText),
            ApiLib::ColorFromBgr(program->settings().panel.SeiriNumColor[2]));
  EXPECT_EQ(panel().picture().toImage(), panel().imgRes(2).toImage());

  // A user picture that is missing keeps the face; one that is no picture says so.
  program->settings().panel.PanelAuto = 0;
  program->settings().panel.PanelManual = kOptionOn;
  program->settings().panel.PanelOn1User = kOptionOn;
  program->settings().panel.UserPanelFile[1] = dir.path() + QStringLiteral("/missing.bmp");
  program->settings().panel.SeiriNumColor[1] = 0x0000FF;
  click(find("Option4_1"));
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_EQ(panel().lblSeiriNum(50)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  dir.write(QStringLiteral("bad.bmp"), QByteArray("BM this is no bitmap"));
  program->settings().panel.UserPanelFile[1] = dir.path() + QStringLiteral("/bad.bmp");
  program->settings().panel.SeiriNumColor[1] = 0x00FF00;
  ctl().Option4_Click(1);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(stubs.boxes.shown[0].title, QStringLiteral("エラー"));
  EXPECT_EQ(stubs.boxes.shown[0].icon, ApiLib::MsgIcon::Critical);
  EXPECT_TRUE(stubs.boxes.shown[0].text.endsWith(QStringLiteral("481　指定した画像の内容が不正です。この部分では扱えません。")));
  EXPECT_EQ(panel().lblSeiriNum(1)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  (void)offFace;
}

TEST_F(ConsoleWindow, BadFareFilesLeaveRouteAndDisplayUntouched) {
  dir.write(QStringLiteral("20.hy3"), Int16Bytes(0));
  dir.write(QStringLiteral("21.hy3"), Int16Bytes(-1) + sampleRoute().mid(2));
  dir.write(QStringLiteral("22.hy3"), Int16Bytes(400) + sampleRoute().mid(2));
  dir.write(QStringLiteral("23.hy3"), sampleRoute().chopped(100));
  dir.write(QStringLiteral("24.hy3"), Int16Bytes(2) + Int16Bytes(int16_t(5000)) + "abc");

  keypadRoute(QStringLiteral("12"), QStringLiteral("2"));
  click(find("Command2_1"));
  const QStringList shown = cells();
  const QString name = strip();
  ASSERT_EQ(name, QStringLiteral("中央通り"));

  const struct {
    const char* route;
    const char* section;
    const char* message;
  } cases[] = {
      {"99", "1", "指定した系統のデータがありません..."},
      {"20", "1", "指定した系統はデータの数が0(未登録)の可能性があります..."},
      {"21", "1", "指定した区間はデータの数よりも多いです..."},
      {"12", "11", "指定した区間はデータの数よりも多いです..."},
      {"22", "1", "指定した系統はデータの数が多すぎます..."},
      {"23", "1", "指定した系統のデータが途中で終わっています..."},
      {"24", "0", "指定した系統のデータが途中で終わっています..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    stubs.boxes.shown.clear();
    lamp.waits.clear();
    keypadRoute(QString::fromLatin1(c.route), QString::fromLatin1(c.section));
    ASSERT_EQ(stubs.boxes.shown.size(), 1);
    EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith(QString::fromUtf8(c.message)))
        << stubs.boxes.shown[0].text.toStdString();
    EXPECT_EQ(stubs.boxes.shown[0].buttons, ApiLib::MsgButtons::Ok);
    EXPECT_EQ(stubs.boxes.shown[0].title, QString());
    EXPECT_TRUE(lamp.waits.isEmpty());  // no lamp test after a refusal
    EXPECT_EQ(cells(), shown);
    EXPECT_EQ(strip(), name);
    EXPECT_EQ(program->ride().route().RouteNo, QStringLiteral("12"));
    EXPECT_EQ(program->ride().route().CurrentIndex, 2);
  }
  click(find("Command2_1"));  // still the old route underneath
  EXPECT_EQ(strip(), QStringLiteral("県立病院前"));
}

TEST_F(ConsoleWindow, PreviewToggleScrollBarsAndTheSettingsExchange) {
  auto* toggle = find<QPushButton>("Check4");
  click(toggle);
  EXPECT_EQ(ctl().width(), 600);  // 9000 twips
  EXPECT_EQ(toggle->text(), QStringLiteral("<<"));
  EXPECT_EQ(toggle->toolTip(), QStringLiteral("整理券プレビューを隠します"));
  EXPECT_TRUE(ctl().rect().contains(find("picSeirikenPrev")->geometry()));
  click(toggle);
  EXPECT_EQ(ctl().width(), 359);
  EXPECT_EQ(toggle->text(), QStringLiteral(">>"));
  EXPECT_EQ(toggle->toolTip(), QStringLiteral("整理券プレビューを開きます"));

  // The preview's right button opens its menu; "コピー(&C)" puts the (empty) ticket on the
  // clipboard.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QWidget* preview = find("picSeirikenPrev");
  sendMouse(preview, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
  QMenu* menu = ctl().MnuHide();
  EXPECT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("コピー(&C)"));
  menu->actions()[0]->trigger();
  menu->hide();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), preview->size());
  EXPECT_EQ(copied.pixelColor(10, 10), QColor(Qt::white));

  find<QScrollBar>("HScroll1_0")->setValue(40);
  find<QScrollBar>("HScroll1_1")->setValue(500);
  EXPECT_EQ(find<QLabel>("Label1_1")->text(), QStringLiteral("500"));
  EXPECT_EQ(panel().ChimeiCtl()->ScrollStartWait(), 500);
  EXPECT_EQ(panel().ChimeiCtl()->Speed(), 40);

  CtlInfo& c = program->iniRecord().ctl;
  const CtlInfo saved = c;
  c = CtlInfo{};
  c.CtlLeft = 1500;
  c.CtlTop = 3000;
  c.ChimeiSpeed = 7;
  c.ChimeiScrollWait = 1200;
  c.CtlFrameMode = 1;
  c.SeiriPrevOpen = 1;
  c.LateNightFare = 1;
  ctl().SetCtrlDataInfo(program->iniRecord().ctl);
  EXPECT_EQ(ctl().width(), 600);
  EXPECT_EQ(toggle->text(), QStringLiteral("<<"));
  EXPECT_EQ(find<QLabel>("Label1_0")->text(), QStringLiteral("7"));
  EXPECT_EQ(panel().ChimeiCtl()->Speed(), 7);
  EXPECT_EQ(panel().ChimeiCtl()->ScrollStartWait(), 1200);
  EXPECT_TRUE(find<QCheckBox>("Check2")->isChecked());
  EXPECT_EQ(ctl().BackPanel(), 1);

  c = CtlInfo{};
  ctl().GetCtrlDataInfo(program->iniRecord().ctl);
  // The position goes back exactly as it came: no drift by the window frame.
  EXPECT_EQ(c.CtlLeft, 1500);
  EXPECT_EQ(c.CtlTop, 3000);
  EXPECT_EQ(c.ChimeiSpeed, 7);
  EXPECT_EQ(c.ChimeiScrollWait, 1200);
  EXPECT_EQ(c.CtlFrameMode, 1);
  EXPECT_EQ(c.SeiriPrevOpen, 1);
  EXPECT_EQ(c.LateNightFare, 1);
  c = saved;
}

TEST_F(ConsoleWindow, QuitAskedAndNoKeepsRunning) {
  stubs.boxes.answers = {ApiLib::MsgResult::No};
  QCloseEvent close;
  QApplication::sendEvent(&ctl(), &close);
  EXPECT_FALSE(close.isAccepted());
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(stubs.boxes.shown[0].text, QStringLiteral("ファルネを終了しますか？"));
  EXPECT_EQ(stubs.boxes.shown[0].title, QStringLiteral("ファルネの終了確認"));
  EXPECT_EQ(stubs.boxes.shown[0].buttons, ApiLib::MsgButtons::YesNo);
  EXPECT_TRUE(ctl().isVisible());

  click(find("Command8"));
  EXPECT_TRUE(stubs.dialogs.aboutText.startsWith(QStringLiteral("型番：K31_000\r\nバージョン：")));
  EXPECT_TRUE(panel().isEnabled());
}

TEST_F(ConsoleWindow, SettingsButtonRedrawsTheStripWithTheCurrentStop) {
  bool disabledMeanwhile = false;
  auto closeDialog = [&] {
    QTimer::singleShot(0, &program->options(), [&] {
      disabledMeanwhile = !panel().isEnabled() && !ctl().isEnabled();
      program->options().hide();
    });
  };
  closeDialog();
  click(find("Command4"));
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_EQ(strip(), QString());  // no route yet
  keypadRoute(QStringLiteral("12"), QStringLiteral("4"));
  panel().ChimeiCtl()->SetChimei(QStringLiteral("別の名前"));
  closeDialog();
  click(find("Command4"));
  EXPECT_EQ(strip(), QStringLiteral("県立病院前"));
  EXPECT_TRUE(panel().isEnabled());
  EXPECT_TRUE(ctl().isEnabled());
}
