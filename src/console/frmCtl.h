// frmCtl: the operation console ("集中操作盤"), the operator's window: route setting from the
// lists or the keypad, stepping, display clear, late night, backlight, the strip's scroll bars,
// the ticket preview area and the way out of the program. Its buttons give their commands to
// the ride (ride/Ride), which keeps every rule; the console shows what the ride announces. It
// knows no other window: what it asks of the others leaves through its signals, which the
// owner (app/Program) connects.
#pragma once

#include "input/KeyMap.h"
#include "ride/Journey.h"
#include "ride/Ride.h"

#include <QRegion>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QScrollBar;
class SeirikenPrevBox;

class frmCtl : public QWidget {
  Q_OBJECT
public:
  explicit frmCtl(Ride& ride, QWidget* parent = nullptr);
  ~frmCtl() override;

  // ---- public operations of the console ----------------------------------------------------
  // "表示消去" is on: the board stays dark until it is turned off.
  bool displayCleared() const { return ride_.displayCleared(); }
  // The backlight switch: face picture and ticket-number colours for OFF (0), ON1, ON2.
  void Option4_Click(int index);
  int selectedBacklight() const { return ride_.backlight(); }

  void GetCtrlDataInfo(CtlInfo& c);
  void SetCtrlDataInfo(const CtlInfo& c);

  // Route setting from the list panel (0) or the keypad panel (1): "リセット".
  void LoadRoute(int panel);
  // "データ戻し" (0) and "データ送り" (1); the tape steps the data through here too.
  void StepStop(int direction);
  // Sends input panel i to the back, so the other one shows. The one at the back is hidden,
  // so neither Tab nor a screen reader reaches its controls.
  void Frame1_DblClick(int index);
  void CommandButton1_Click(int key);
  // "設定...": asks the owner for the options dialog; "ﾊﾞｰｼﾞｮﾝ": the about box.
  void ShowOptions();
  void ShowAbout();
  // The console's own start-up; runs when the window is first shown.
  void Form_Load();

  // An operator's key: does what the control it stands for does when clicked, and nothing
  // where that control is disabled, hidden or busy.
  void DoKeyAction(KeyAction action);
  // The controls' tool tips name their keys.
  void ShowKeys(const KeyMap& map);
  // A route setting is under way (its lamp test holds the board).
  bool settingRoute() const { return ride_.settingRoute(); }

  // The tape frame built by the tape module takes the placeholder's place and name.
  void installTapeFrame(QGroupBox* frame);

  // What the ticket plug-in brings: its company list and the size of its ticket (twips).
  void ClearCorpList();
  void AddCorps(const QStringList& names);
  void SetSeirikenPrevSize(const QSize& twips);

  // ---- controls, by their names ------------------------------------------------------------
  QGroupBox* Frame1(int i) const { return frame1_[size_t(i)]; }
  QListWidget* List2(int i) const { return list2_[size_t(i)]; }
  QListWidget* List3(int i) const { return list3_[size_t(i)]; }
  QPushButton* Command1(int i) const { return command1_[size_t(i)]; }
  QPushButton* CommandButton1(int i) const { return keys_[size_t(i)]; }
  QLabel* Label2(int i) const { return label2_[size_t(i)]; }
  QPushButton* Command2(int i) const { return command2_[size_t(i)]; }
  QCheckBox* Check1() const { return check1_; }
  QGroupBox* Frame6() const { return frame6_; }
  QCheckBox* Check2() const { return check2_; }
  QScrollBar* HScroll1(int i) const { return hscroll1_[size_t(i)]; }
  QLabel* Label1(int i) const { return label1_[size_t(i)]; }
  QLabel* Label3(int i) const { return label3_[size_t(i)]; }
  QPushButton* Check4() const { return check4_; }
  SeirikenPrevBox* picSeirikenPrev() const { return prev_; }
  QComboBox* Combo1() const { return combo1_; }
  QPushButton* Command4() const { return command4_; }
  QPushButton* Command8() const { return command8_; }
  QGroupBox* grpM_Tape() const { return tape_; }
  QRadioButton* Option4(int i) const { return option4_[size_t(i)]; }
  QMenu* MnuHide() const { return mnuHide_; }
  // The console's own right-click menu, with "キー操作..." and "GTFS-JPから取り込む...".
  QMenu* MnuConsole() const { return mnuConsole_; }

  const Journey::Keypad& keypad() const { return ride_.entry(); }
  const QString& TicketDate() const { return ride_.TicketDate(); }
  int16_t BackPanel() const { return BackPanel_; }

signals:
  // The strip's roll, which the console's scroll bars set.
  void scrollChanged(int16_t speed, int32_t startWait);
  void panelCaptionRequested(const QString& caption);
  // The panel takes no input while one of the console's boxes is open.
  void panelEnabledRequested(bool enabled);
  void optionsRequested();
  // "キー操作...": the owner opens the key dialog.
  void keysRequested();
  // "GTFS-JPから取り込む...": the owner opens the import dialog.
  void importRequested();
  // "時刻表で運行": the menu's entry or its key.
  void timetableRequested();
  // "録画...": the recording window.
  void recordRequested();
  // "手動運転を録画": starts or stops the recording of the board as it is driven.
  void liveRecordRequested();
  // The operator said Yes to the quit question: the owner shuts the board down.
  void quitConfirmed();

protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

private:
  void buildListPanel();
  void buildKeypadPanel();
  void buildSidePanel();
  void buildFrame6();
  void buildBottomRow();
  void Check1_Click(bool cleared);
  void Check4_Click();
  void HScroll1_Change(int index);
  void MnuHideCopy_Click();
  void showPreviewMenu(const QPoint& globalPos);
  // The list panel typed at: the keypad's rules, the number standing in the lists.
  void listKey(int key);
  void editEntry(void (*edit)(Journey::Keypad&));
  // The controls as the ride's state shows them.
  void followRide();
  void showEntry(const Journey::Keypad& entry);
  void showEnabled();
  // A refused command of the operator's own: the control goes back to what the ride holds.
  void showRefusal(RideCommand command);
  // The input panel that shows (0 lists, 1 keypad).
  int frontPanel() const { return BackPanel_ == 0 ? 1 : 0; }

  std::array<QGroupBox*, 2> frame1_{};
  std::array<QListWidget*, 5> list2_{};
  std::array<QListWidget*, 3> list3_{};
  std::array<QPushButton*, 2> command1_{};
  std::array<QPushButton*, 12> keys_{};
  std::array<QLabel*, 3> label2_{};
  std::array<QPushButton*, 2> command2_{};
  QCheckBox* check1_ = nullptr;
  QGroupBox* frame6_ = nullptr;
  QCheckBox* check2_ = nullptr;
  std::array<QScrollBar*, 2> hscroll1_{};
  std::array<QLabel*, 2> label1_{};
  std::array<QLabel*, 2> label3_{};
  QGroupBox* backlightFrame_ = nullptr;
  std::array<QRadioButton*, 3> option4_{};
  QPushButton* check4_ = nullptr;
  SeirikenPrevBox* prev_ = nullptr;
  QMenu* mnuHide_ = nullptr;
  QAction* mnuHideCopy_ = nullptr;
  QMenu* mnuConsole_ = nullptr;
  QComboBox* combo1_ = nullptr;
  QPushButton* command4_ = nullptr;
  QPushButton* command8_ = nullptr;
  QGroupBox* tape_ = nullptr;

  Ride& ride_;
  std::array<QRegion, 12> ButtonRgn;
  bool listEnteringRoute_ = false;  // where typed digits go on the list panel
  int16_t BackPanel_ = 0;
  bool loaded_ = false;
  bool quitting_ = false;
  bool asking_ = false;  // the quit question is open
};
