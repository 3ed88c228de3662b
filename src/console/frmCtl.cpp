// frmCtl: the console's controls, their layout, and the handlers that hand the operator's
// commands to the ride; the controls follow what the ride announces.
#include "console/frmCtl.h"

#include "console/FocusMark.h"
#include "console/SeirikenPrev.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "support/KVP4Res.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

constexpr int kNarrowTwips = 5385;  // not 5400: the designed width without the preview
constexpr int kWideTwips = 9000;
constexpr int kClientHeightPx = 430;

// Control arrays: objectName "List2_0" for lookups, accessible name "List2(0)" as the board
// names the control.
template <class W>
W* named(W* w, const QString& name, int index = -1) {
  w->setObjectName(index < 0 ? name : QStringLiteral("%1_%2").arg(name).arg(index));
  return w;
}

// What a screen reader says for a control without a caption of its own.
QString purposeOf(const QString& objectName) {
  static const QHash<QString, QString> purposes = {
      {QStringLiteral("List2_0"), QStringLiteral("系統番号 1桁目")},
      {QStringLiteral("List2_1"), QStringLiteral("系統番号 2桁目")},
      {QStringLiteral("List2_2"), QStringLiteral("系統番号 3桁目")},
      {QStringLiteral("List2_3"), QStringLiteral("系統番号 4桁目")},
      {QStringLiteral("List2_4"), QStringLiteral("系統番号 5桁目")},
      {QStringLiteral("List3_0"), QStringLiteral("区間 百の位")},
      {QStringLiteral("List3_1"), QStringLiteral("区間 十の位")},
      {QStringLiteral("List3_2"), QStringLiteral("区間 一の位")},
      {QStringLiteral("Label2_0"), QStringLiteral("入力中の系統番号")},
      {QStringLiteral("Label2_2"), QStringLiteral("入力中の区間")},
      {QStringLiteral("HScroll1_0"), QStringLiteral("ｽｸﾛｰﾙ速度")},
      {QStringLiteral("HScroll1_1"), QStringLiteral("ｽｸﾛｰﾙ間隔")},
      {QStringLiteral("Label1_0"), QStringLiteral("ｽｸﾛｰﾙ速度の値")},
      {QStringLiteral("Label1_1"), QStringLiteral("ｽｸﾛｰﾙ間隔の値")},
      {QStringLiteral("Combo1"), QStringLiteral("整理券の社名")},
      {QStringLiteral("picSeirikenPrev"), QStringLiteral("整理券プレビュー")},
      {QStringLiteral("fraBacklight"), QStringLiteral("バックライト")},
      {QStringLiteral("Frame6"), QStringLiteral("深夜料金とスクロール")},
  };
  return purposes.value(objectName);
}

// Every control is named for screen readers and desktop test tools: its caption, or what it
// is for where it has none.
void nameForScreenReaders(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
        !w->accessibleName().isEmpty())
      continue;
    QString name = purposeOf(w->objectName());
    if (name.isEmpty()) {
      if (auto* b = qobject_cast<QAbstractButton*>(w)) name = b->text().remove(QLatin1Char('&'));
      else if (auto* g = qobject_cast<QGroupBox*>(w)) name = g->title();
      else if (auto* l = qobject_cast<QLabel*>(w)) name = l->text();
    }
    if (!name.isEmpty()) w->setAccessibleName(name);
  }
}

QListWidget* digitList(QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  QFont f = list->font();
  f.setPixelSize(12);
  list->setFont(f);
  for (int d = 0; d <= 9; ++d) {
    auto* item = new QListWidgetItem(QString::number(d), list);
    item->setTextAlignment(Qt::AlignCenter);
    item->setSizeHint(QSize(18, 15));
  }
  return list;
}

// The selected item's text, nothing for a list without a selection.
QString selectedText(const QListWidget* list) {
  const QList<QListWidgetItem*> items = list->selectedItems();
  return items.isEmpty() ? QString() : items.first()->text();
}

}  // namespace

frmCtl::frmCtl(Ride& ride, QWidget* parent) : QWidget(parent, Qt::Window), ride_(ride) {
  setObjectName(QStringLiteral("frmCtl"));
  setWindowTitle(QStringLiteral("集中操作盤"));
  setAccessibleName(QStringLiteral("集中操作盤"));
  setFixedSize(ApiLib::TwipsToPx(kNarrowTwips), kClientHeightPx);

  buildListPanel();
  buildKeypadPanel();
  buildSidePanel();
  buildFrame6();
  buildBottomRow();

  nameForScreenReaders(this);
  // ">>" says what it does, not its arrows.
  check4_->setAccessibleName(check4_->toolTip());

  // At start the list panel is the one at the back, so the keypad shows.
  Frame1_DblClick(0);

  mnuConsole_ = new QMenu(this);
  mnuConsole_->setObjectName(QStringLiteral("MnuConsole"));
  QAction* keys = mnuConsole_->addAction(QStringLiteral("キー操作(&K)..."));
  keys->setObjectName(QStringLiteral("MnuKeys"));
  connect(keys, &QAction::triggered, this, [this] { emit keysRequested(); });
  QAction* import = mnuConsole_->addAction(QStringLiteral("GTFS-JPから取り込む(&G)..."));
  import->setObjectName(QStringLiteral("MnuGtfsImport"));
  connect(import, &QAction::triggered, this, &frmCtl::importRequested);
  QAction* timetable = mnuConsole_->addAction(QStringLiteral("時刻表で運行(&T)..."));
  timetable->setObjectName(QStringLiteral("MnuTimetable"));
  connect(timetable, &QAction::triggered, this, &frmCtl::timetableRequested);
  QAction* record = mnuConsole_->addAction(QStringLiteral("録画(&V)..."));
  record->setObjectName(QStringLiteral("MnuRecord"));
  connect(record, &QAction::triggered, this, &frmCtl::recordRequested);
  QAction* live = mnuConsole_->addAction(QStringLiteral("手動運転を録画(&M)..."));
  live->setObjectName(QStringLiteral("MnuLiveRecord"));
  connect(live, &QAction::triggered, this, &frmCtl::liveRecordRequested);
  // Shift+F10 opens the menu as the Menu key does, at the focused control.
  auto* menuKey = new QAction(this);
  menuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
  menuKey->setShortcutContext(Qt::WindowShortcut);
  addAction(menuKey);
  connect(menuKey, &QAction::triggered, this, [this] {
    QWidget* at = focusWidget() ? focusWidget() : this;
    mnuConsole_->popup(at->mapToGlobal(at->rect().center()));
  });

  new FocusMark(this);
  followRide();
}

frmCtl::~frmCtl() = default;

// ---- layout ---------------------------------------------------------------------------------

void frmCtl::buildListPanel() {
  auto* frame = named(new QGroupBox(QStringLiteral("系統・区間（リスト）"), this),
                      QStringLiteral("Frame1"), 0);
  frame->setGeometry(6, 4, 222, 226);
  frame->setAutoFillBackground(true);
  frame->setToolTip(QStringLiteral("枠をダブルクリックするとテンキー入力に切り替わります"));
  frame->installEventFilter(this);
  frame1_[0] = frame;

  auto* routeCaption = new QLabel(QStringLiteral("系統番号"), frame);
  routeCaption->setGeometry(8, 18, 120, 14);
  auto* sectionCaption = new QLabel(QStringLiteral("区間"), frame);
  sectionCaption->setGeometry(140, 18, 70, 14);

  const int listTop = 34, listHeight = 10 * 15 + 4;
  for (int i = 0; i < 5; ++i) {
    QListWidget* list = named(digitList(frame), QStringLiteral("List2"), i);
    list->setGeometry(8 + i * 24, listTop, 22, listHeight);
    connect(list, &QListWidget::itemClicked, this,
            [this] { ride_.playClick(ride_.settings().sound.ResetSound); });
    list2_[size_t(i)] = list;
  }
  for (int i = 0; i < 3; ++i) {
    QListWidget* list = named(digitList(frame), QStringLiteral("List3"), i);
    list->setGeometry(140 + i * 24, listTop, 22, listHeight);
    connect(list, &QListWidget::itemClicked, this,
            [this] { ride_.playClick(ride_.settings().sound.RouteSetSound); });
    list3_[size_t(i)] = list;
  }
  auto* reset = named(new QPushButton(QStringLiteral("リセット"), frame), QStringLiteral("Command1"), 0);
  reset->setGeometry(8, 194, 206, 26);
  connect(reset, &QPushButton::clicked, this, [this] { LoadRoute(0); });
  command1_[0] = reset;
}

void frmCtl::buildKeypadPanel() {
  auto* frame = named(new QGroupBox(QStringLiteral("系統・区間（テンキー）"), this),
                      QStringLiteral("Frame1"), 1);
  frame->setGeometry(6, 4, 222, 226);
  frame->setAutoFillBackground(true);
  frame->setToolTip(QStringLiteral("枠をダブルクリックするとリスト入力に切り替わります"));
  frame->installEventFilter(this);
  frame1_[1] = frame;

  QFont displayFont = font();
  displayFont.setPixelSize(16);
  auto display = [&](int index, const QString& text, const QRect& r) {
    auto* l = named(new QLabel(text, frame), QStringLiteral("Label2"), index);
    l->setGeometry(r);
    l->setFont(displayFont);
    l->setAlignment(index == 1 ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
    if (index != 1) {
      l->setFrameShape(QFrame::Panel);
      l->setFrameShadow(QFrame::Sunken);
      // A display box: the theme's field colours, background and text as one pair, so a
      // dark desktop gives light digits on a dark box instead of white on white.
      l->setAutoFillBackground(true);
      l->setBackgroundRole(QPalette::Base);
      l->setForegroundRole(QPalette::Text);
    }
    label2_[size_t(index)] = l;
  };
  display(0, QString(), QRect(12, 22, 106, 26));
  display(1, QStringLiteral("-"), QRect(120, 22, 20, 26));
  display(2, QString(), QRect(142, 22, 68, 26));

  // Keys in the telephone order of a bus keypad: 7 8 9 / 4 5 6 / 1 2 3 / 0 系統 区間.
  const int order[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {0, Journey::kKeyRoute, Journey::kKeySection}};
  QFont keyFont = font();
  keyFont.setPixelSize(11);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int k = order[r][c];
      const QString caption = k == Journey::kKeyRoute   ? QStringLiteral("系統")
                              : k == Journey::kKeySection ? QStringLiteral("区間")
                                                          : QString::number(k);
      auto* key = named(new QPushButton(caption, frame), QStringLiteral("CommandButton1"), k);
      key->setFont(keyFont);
      key->setGeometry(56 + c * 40, 56 + r * 33, 30, 27);
      // Tab reaches the keys, a click does not focus them: after clicking "1" "2" the
      // operator's Enter is "リセット", not "2" once more.
      key->setFocusPolicy(Qt::TabFocus);
      connect(key, &QPushButton::clicked, this, [this, k] { CommandButton1_Click(k); });
      keys_[size_t(k)] = key;
    }
  }
  auto* reset = named(new QPushButton(QStringLiteral("リセット"), frame), QStringLiteral("Command1"), 1);
  reset->setGeometry(8, 194, 206, 26);
  connect(reset, &QPushButton::clicked, this, [this] { LoadRoute(1); });
  command1_[1] = reset;
}

void frmCtl::buildSidePanel() {
  QFont big = font();
  big.setPixelSize(15);
  big.setBold(true);
  auto* forward = named(new QPushButton(QStringLiteral("データ送り"), this), QStringLiteral("Command2"), 1);
  forward->setGeometry(234, 10, 119, 62);
  forward->setFont(big);
  auto* back = named(new QPushButton(QStringLiteral("データ戻し"), this), QStringLiteral("Command2"), 0);
  back->setGeometry(234, 78, 119, 40);
  for (QPushButton* b : {back, forward}) b->setEnabled(false);
  connect(back, &QPushButton::clicked, this, [this] { StepStop(0); });
  connect(forward, &QPushButton::clicked, this, [this] { StepStop(1); });
  command2_ = {back, forward};

  check1_ = named(new QCheckBox(QStringLiteral("表示消去"), this), QStringLiteral("Check1"));
  check1_->setGeometry(238, 124, 115, 22);
  check1_->setEnabled(false);
  connect(check1_, &QCheckBox::toggled, this, [this](bool on) { Check1_Click(on); });

  backlightFrame_ = named(new QGroupBox(QStringLiteral("バックライト"), this),
                          QStringLiteral("fraBacklight"));
  backlightFrame_->setGeometry(234, 150, 119, 80);
  const QString captions[3] = {QStringLiteral("OFF"), QStringLiteral("ON1"), QStringLiteral("ON2")};
  for (int i = 0; i < 3; ++i) {
    auto* option = named(new QRadioButton(captions[i], backlightFrame_), QStringLiteral("Option4"), i);
    option->setGeometry(10, 18 + i * 19, 100, 18);
    connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Option4_Click(i);
    });
    option4_[size_t(i)] = option;
  }
  {
    const QSignalBlocker block(option4_[0]);
    option4_[0]->setChecked(true);
  }
}

void frmCtl::buildFrame6() {
  frame6_ = named(new QGroupBox(this), QStringLiteral("Frame6"));
  frame6_->setGeometry(6, 234, 347, 92);

  check2_ = named(new QCheckBox(QStringLiteral("深夜料金"), frame6_), QStringLiteral("Check2"));
  check2_->setGeometry(10, 8, 120, 20);
  check2_->setToolTip(QStringLiteral("運賃を2倍で表示します（次の表示更新から）"));
  connect(check2_, &QCheckBox::toggled, this, [this](bool on) {
    if (!ride_.setLateNight(on)) showRefusal(RideCommand::LateNight);
  });

  const QString captions[2] = {QStringLiteral("ｽｸﾛｰﾙ速度"), QStringLiteral("ｽｸﾛｰﾙ間隔")};
  const int maxima[2] = {2000, 3000};
  const int starts[2] = {1, 0};
  for (int i = 0; i < 2; ++i) {
    const int y = 34 + i * 26;
    auto* caption = named(new QLabel(captions[i], frame6_), QStringLiteral("Label3"), i);
    caption->setGeometry(10, y, 74, 18);
    label3_[size_t(i)] = caption;
    auto* bar = named(new QScrollBar(Qt::Horizontal, frame6_), QStringLiteral("HScroll1"), i);
    bar->setGeometry(86, y + 1, 204, 17);
    bar->setFocusPolicy(Qt::StrongFocus);  // the arrows move it
    // A speed of 0 would leave the strip's scroll standing still for ever.
    bar->setRange(i == 0 ? 1 : 0, maxima[i]);
    bar->setSingleStep(i == 0 ? 1 : 10);
    bar->setPageStep(i == 0 ? 50 : 250);
    bar->setValue(starts[i]);
    hscroll1_[size_t(i)] = bar;
    auto* value = named(new QLabel(QString::number(starts[i]), frame6_), QStringLiteral("Label1"), i);
    value->setGeometry(294, y, 46, 18);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label1_[size_t(i)] = value;
    connect(bar, &QScrollBar::valueChanged, this, [this, i] { HScroll1_Change(i); });
  }
}

void frmCtl::buildBottomRow() {
  tape_ = new QGroupBox(QStringLiteral("音合使用不可"), this);
  tape_->setObjectName(QStringLiteral("grpM_Tape"));
  tape_->setAccessibleName(QStringLiteral("grpM_Tape"));
  tape_->setGeometry(6, 330, 347, 62);
  tape_->setEnabled(false);

  combo1_ = named(new QComboBox(this), QStringLiteral("Combo1"));
  combo1_->setGeometry(6, 398, 146, 24);
  combo1_->setToolTip(QStringLiteral("整理券の社名"));
  connect(combo1_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!ride_.setCompany(index)) showRefusal(RideCommand::Company);
  });

  command4_ = named(new QPushButton(QStringLiteral("設定..."), this), QStringLiteral("Command4"));
  command4_->setGeometry(158, 398, 72, 24);
  connect(command4_, &QPushButton::clicked, this, [this] { ShowOptions(); });
  command8_ = named(new QPushButton(QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), this), QStringLiteral("Command8"));
  command8_->setGeometry(236, 398, 72, 24);
  connect(command8_, &QPushButton::clicked, this, [this] { ShowAbout(); });

  // A check box drawn as a button.
  check4_ = named(new QPushButton(QStringLiteral(">>"), this), QStringLiteral("Check4"));
  check4_->setCheckable(true);
  check4_->setGeometry(314, 398, 39, 24);
  check4_->setToolTip(QStringLiteral("整理券プレビューを開きます"));
  connect(check4_, &QPushButton::clicked, this, [this] { Check4_Click(); });

  prev_ = named(new SeirikenPrevBox(this), QStringLiteral("picSeirikenPrev"));
  prev_->setGeometry(ApiLib::TwipsToPx(5415), ApiLib::TwipsToPx(390), ApiLib::TwipsToPx(3300),
                     ApiLib::TwipsToPx(1395));
  prev_->Cls();
  ride_.setTicketSize(prev_->size());
  connect(prev_, &SeirikenPrevBox::rightPressed, this, &frmCtl::showPreviewMenu);

  mnuHide_ = new QMenu(this);
  mnuHide_->setObjectName(QStringLiteral("MnuHide"));
  mnuHideCopy_ = mnuHide_->addAction(QStringLiteral("コピー(&C)"));
  mnuHideCopy_->setObjectName(QStringLiteral("MnuHideCopy"));
  connect(mnuHideCopy_, &QAction::triggered, this, [this] { MnuHideCopy_Click(); });
}

void frmCtl::installTapeFrame(QGroupBox* frame) {
  if (!frame || frame == tape_) return;
  frame->setParent(this);
  frame->setGeometry(tape_->geometry());
  frame->setObjectName(QStringLiteral("grpM_Tape"));
  frame->show();
  tape_->deleteLater();
  tape_ = frame;
  nameForScreenReaders(frame);
}

void frmCtl::ClearCorpList() { combo1_->clear(); }

void frmCtl::AddCorps(const QStringList& names) {
  combo1_->addItems(names);
  // Adding selects the first entry by itself; the plug-in is told "none" until one is chosen.
  combo1_->setCurrentIndex(-1);
}

void frmCtl::SetSeirikenPrevSize(const QSize& twips) {
  if (twips.width() <= 0 || twips.height() <= 0) return;
  prev_->resize(ApiLib::TwipsToPx(twips.width()), ApiLib::TwipsToPx(twips.height()));
  prev_->Cls();
  ride_.setTicketSize(prev_->size());
}

// ---- start-up and quit ----------------------------------------------------------------------

void frmCtl::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!loaded_) Form_Load();
}

void frmCtl::Form_Load() {
  loaded_ = true;
  emit panelCaptionRequested(QStringLiteral("ファルネケーション - 型番:") + ApiLib::ProgramBaseName());
  // Small rounded keys: the key face is the region from (2, 2) to (28, 25), corners 2 x 2.
  for (int k = 0; k < 12; ++k) {
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, 26, 23), 1, 1);
    ButtonRgn[size_t(k)] = QRegion(path.toFillPolygon().toPolygon());
    keys_[size_t(k)]->setMask(ButtonRgn[size_t(k)]);
    keys_[size_t(k)]->update();
  }
}

void frmCtl::closeEvent(QCloseEvent* e) {
  if (quitting_) {
    e->accept();
    return;
  }
  // A window manager may repeat its close request while the question is open: one question.
  if (asking_) {
    e->ignore();
    return;
  }
  asking_ = true;
  const auto answer =
      ApiLib::MsgBox(QStringLiteral("ファルネを終了しますか？"), ApiLib::MsgButtons::YesNo,
                     ApiLib::MsgIcon::Question, QStringLiteral("ファルネの終了確認"), this);
  asking_ = false;
  if (answer != ApiLib::MsgResult::Yes) {
    e->ignore();
    return;
  }
  // The owner runs the shutdown: the board goes dark, the sound stops, the settings are saved.
  quitting_ = true;
  emit quitConfirmed();
  e->accept();
}

// ---- journey --------------------------------------------------------------------------------

void frmCtl::CommandButton1_Click(int key) { ride_.pressKey(key); }

// ---- following the ride ---------------------------------------------------------------------

void frmCtl::followRide() {
  connect(&ride_, &Ride::entryChanged, this, &frmCtl::showEntry);
  connect(&ride_, &Ride::commandsChanged, this, &frmCtl::showEnabled);
  connect(&ride_, &Ride::displayClearChanged, this, [this](bool cleared) {
    const QSignalBlocker block(check1_);
    check1_->setChecked(cleared);
    showEnabled();
  });
  connect(&ride_, &Ride::lateNightChanged, this, [this](bool on) {
    const QSignalBlocker block(check2_);
    check2_->setChecked(on);
  });
  connect(&ride_, &Ride::backlightChanged, this, [this](int index) {
    const QSignalBlocker block(option4_[size_t(index)]);
    option4_[size_t(index)]->setChecked(true);
  });
  connect(&ride_, &Ride::companyChanged, this, [this](int index) {
    const QSignalBlocker block(combo1_);
    combo1_->setCurrentIndex(index);
  });
  connect(&ride_, &Ride::ticketChanged, prev_, &SeirikenPrevBox::setTicket);
  connect(&ride_, &Ride::problem, this, [this](const QString& message, const QString& title) {
    ApiLib::MsgBox(message, ApiLib::MsgButtons::Ok,
                   title.isEmpty() ? ApiLib::MsgIcon::None : ApiLib::MsgIcon::Critical, title, this);
  });
  showEntry(ride_.entry());
  showEnabled();
}

void frmCtl::showEntry(const Journey::Keypad& entry) {
  label2_[0]->setText(entry.route);
  label2_[2]->setText(entry.section);
  // A screen reader hears what is being typed: the boxes are named with what they hold.
  auto named = [](const QString& what, const QString& typed) {
    return typed.trimmed().isEmpty() ? what : what + QLatin1Char(' ') + typed.trimmed();
  };
  label2_[0]->setAccessibleName(named(QStringLiteral("入力中の系統番号"), entry.route));
  label2_[2]->setAccessibleName(named(QStringLiteral("入力中の区間"), entry.section));
}

void frmCtl::showEnabled() {
  // What a control shows is the ride's state; a window open over the board disables the whole
  // console through its owner, so the holds are not drawn here.
  const auto shows = [this](RideCommand c) { return bool(ride_.available(c)); };
  for (QGroupBox* frame : frame1_) frame->setEnabled(shows(RideCommand::SetRoute));
  command2_[0]->setEnabled(shows(RideCommand::StepBack));
  command2_[1]->setEnabled(shows(RideCommand::StepForward));
  check1_->setEnabled(shows(RideCommand::DisplayClear));
  frame6_->setEnabled(shows(RideCommand::LateNight));
}

void frmCtl::showRefusal(RideCommand command) {
  switch (command) {
    case RideCommand::DisplayClear: {
      const QSignalBlocker block(check1_);
      check1_->setChecked(ride_.displayCleared());
      break;
    }
    case RideCommand::LateNight: {
      const QSignalBlocker block(check2_);
      check2_->setChecked(ride_.lateNight());
      break;
    }
    case RideCommand::Backlight: {
      const QSignalBlocker block(option4_[size_t(ride_.backlight())]);
      option4_[size_t(ride_.backlight())]->setChecked(true);
      break;
    }
    case RideCommand::Company: {
      const QSignalBlocker block(combo1_);
      combo1_->setCurrentIndex(ride_.company());
      break;
    }
    default: break;
  }
}

// ---- keys -----------------------------------------------------------------------------------

namespace {

// What the lists hold, read as the keypad's two displays.
Journey::Keypad entryFromLists(const std::array<QListWidget*, 5>& route,
                               const std::array<QListWidget*, 3>& section, bool enteringRoute) {
  Journey::Keypad k;
  k.EnteringRoute = enteringRoute;
  for (QListWidget* list : route) k.route += selectedText(list);
  for (QListWidget* list : section) k.section += selectedText(list);
  return k;
}

template <size_t N>
void showInLists(const std::array<QListWidget*, N>& lists, const QString& digits) {
  const std::vector<int> rows = Journey::ListRows(digits, int(N));
  for (size_t i = 0; i < N; ++i) {
    QListWidget* list = lists[i];
    if (rows[i] < 0) {
      list->clearSelection();
      list->setCurrentRow(-1);
    } else {
      list->setCurrentRow(rows[i]);
      list->scrollToItem(list->item(rows[i]));
    }
  }
}

void clickIfUsable(QAbstractButton* b) {
  // As a click: nothing on a control that is disabled or does not show.
  if (b && b->isEnabled() && b->isVisibleTo(b->window())) b->click();
}

}  // namespace

void frmCtl::listKey(int key) {
  Journey::Keypad k = entryFromLists(list2_, list3_, listEnteringRoute_);
  Journey::KeypadPress(k, key);
  listEnteringRoute_ = k.EnteringRoute;
  showInLists(list2_, k.route);
  showInLists(list3_, k.section);
  // A typed digit sounds as a click in the list it lands in.
  if (key >= 0 && key <= 9)
    ride_.playClick(k.EnteringRoute ? ride_.settings().sound.ResetSound : ride_.settings().sound.RouteSetSound);
}

void frmCtl::editEntry(void (*edit)(Journey::Keypad&)) {
  if (!frame1_[size_t(frontPanel())]->isEnabled()) return;
  if (frontPanel() == 1) {
    if (edit == &Journey::KeypadTakeBack) ride_.takeBack();
    else ride_.clearEntry();
    return;
  }
  Journey::Keypad k = entryFromLists(list2_, list3_, listEnteringRoute_);
  edit(k);
  listEnteringRoute_ = k.EnteringRoute;
  showInLists(list2_, k.route);
  showInLists(list3_, k.section);
}

void frmCtl::DoKeyAction(KeyAction action) {
  if (ride_.settingRoute() || !isEnabled()) return;
  const int panel = frontPanel();
  const int digit = DigitOf(action);
  if (digit >= 0 || action == KeyAction::Route || action == KeyAction::Section) {
    const int key = digit >= 0 ? digit
                    : action == KeyAction::Route ? Journey::kKeyRoute
                                                 : Journey::kKeySection;
    if (panel == 1) ride_.pressKey(key);
    else if (frame1_[0]->isEnabled()) listKey(key);
    return;
  }
  auto tapeButton = [this](const char* name) {
    return tape_ ? tape_->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
  };
  switch (action) {
    case KeyAction::DataForward: ride_.stepForward(); break;
    case KeyAction::DataBack: ride_.stepBack(); break;
    case KeyAction::Reset: clickIfUsable(command1_[size_t(panel)]); break;
    case KeyAction::TakeBack: editEntry(&Journey::KeypadTakeBack); break;
    case KeyAction::ClearEntry: editEntry(&Journey::KeypadClear); break;
    case KeyAction::SwitchPanel:
      // The double click reaches only a frame that takes the mouse.
      if (frame1_[size_t(panel)]->isEnabled()) Frame1_DblClick(panel);
      break;
    case KeyAction::TapeNext: clickIfUsable(tapeButton("cmdTapeNext")); break;
    case KeyAction::TapeBack: clickIfUsable(tapeButton("cmdTapeBack")); break;
    case KeyAction::TapeStop: clickIfUsable(tapeButton("cmdTapeStop")); break;
    case KeyAction::DisplayClear: ride_.setDisplayCleared(!ride_.displayCleared()); break;
    case KeyAction::LateNight: ride_.setLateNight(!ride_.lateNight()); break;
    case KeyAction::Backlight: ride_.setBacklight((ride_.backlight() + 1) % 3); break;
    case KeyAction::PreviewCopy:
      // Only the preview that shows is there to right-click.
      if (check4_->isChecked()) MnuHideCopy_Click();
      break;
    case KeyAction::Timetable: emit timetableRequested(); break;
    default: break;
  }
}

void frmCtl::ShowKeys(const KeyMap& map) {
  // A control's own tip is kept the first time, so new keys replace the old ones.
  auto tip = [&map](QWidget* w, KeyAction a, const QString& fallback = QString()) {
    if (!w) return;
    QVariant base = w->property("k31BaseToolTip");
    if (!base.isValid()) {
      base = w->toolTip().isEmpty()
                 ? (fallback.isEmpty() ? QString::fromUtf8(InfoOf(a).caption) : fallback)
                 : w->toolTip();
      w->setProperty("k31BaseToolTip", base);
    }
    w->setToolTip(WithKeys(base.toString(), map.keys(a)));
  };
  tip(command2_[1], KeyAction::DataForward);
  tip(command2_[0], KeyAction::DataBack);
  for (int d = 0; d <= 9; ++d) tip(keys_[size_t(d)], DigitAction(d));
  tip(keys_[size_t(Journey::kKeyRoute)], KeyAction::Route);
  tip(keys_[size_t(Journey::kKeySection)], KeyAction::Section);
  for (QPushButton* reset : command1_) tip(reset, KeyAction::Reset);
  for (QGroupBox* frame : frame1_) tip(frame, KeyAction::SwitchPanel);
  // The lists take the digits after "系統" or "区間", as the keypad does.
  auto listTip = [&map](QListWidget* list, KeyAction start) {
    const QString keys = KeysText(map.keys(start));
    list->setToolTip(keys.isEmpty() ? list->accessibleName()
                                    : list->accessibleName() + QStringLiteral("（") + keys +
                                          QStringLiteral(" の後に数字キーでも入力できます）"));
  };
  for (QListWidget* list : list2_) listTip(list, KeyAction::Route);
  for (QListWidget* list : list3_) listTip(list, KeyAction::Section);
  tip(check1_, KeyAction::DisplayClear);
  tip(check2_, KeyAction::LateNight);
  tip(backlightFrame_, KeyAction::Backlight);
  for (QRadioButton* option : option4_) tip(option, KeyAction::Backlight);
  tip(prev_, KeyAction::PreviewCopy, QStringLiteral("右クリックでコピーできます"));
  if (tape_) {
    tip(tape_->findChild<QWidget*>(QStringLiteral("cmdTapeNext")), KeyAction::TapeNext);
    tip(tape_->findChild<QWidget*>(QStringLiteral("cmdTapeBack")), KeyAction::TapeBack);
    tip(tape_->findChild<QWidget*>(QStringLiteral("cmdTapeStop")), KeyAction::TapeStop);
  }
}

void frmCtl::Frame1_DblClick(int index) {
  if (index < 0 || index > 1) return;
  BackPanel_ = int16_t(index);
  frame1_[size_t(index)]->lower();
  // Stacked behind is not enough: its controls would stay in the Tab order, take Space, and
  // tell a screen reader they show.
  QWidget* focus = focusWidget();
  const bool focusGoes = !focus || frame1_[size_t(index)]->isAncestorOf(focus);
  frame1_[size_t(1 - index)]->show();
  frame1_[size_t(index)]->hide();
  // The focus rests on the shown panel's "リセット", so Enter sets the route: not on the
  // first key of the keypad, where Enter would type a 7.
  if (focusGoes) command1_[size_t(1 - index)]->setFocus(Qt::OtherFocusReason);
}

void frmCtl::contextMenuEvent(QContextMenuEvent* e) {
  // The preview's right button opens its own menu.
  if (e->reason() == QContextMenuEvent::Mouse && prev_->isVisible() &&
      prev_->geometry().contains(e->pos())) {
    e->accept();
    return;
  }
  mnuConsole_->popup(e->globalPos());
  e->accept();
}

bool frmCtl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (int i = 0; i < 2; ++i) {
      if (watched == frame1_[size_t(i)]) {
        Frame1_DblClick(i);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmCtl::LoadRoute(int panelIndex) {
  if (panelIndex < 0 || panelIndex > 1) return;
  if (panelIndex == 1) {
    ride_.setRoute();
    return;
  }
  QString route, section;
  for (QListWidget* list : list2_) route += selectedText(list);
  for (QListWidget* list : list3_) section += selectedText(list);
  ride_.setRoute(route, section);
}

void frmCtl::StepStop(int direction) {
  if (direction == 0) ride_.stepBack();
  else if (direction == 1) ride_.stepForward();
}

void frmCtl::Check1_Click(bool cleared) {
  if (!ride_.setDisplayCleared(cleared)) showRefusal(RideCommand::DisplayClear);
}

void frmCtl::Option4_Click(int index) {
  if (index < 0 || index > 2) return;
  if (!ride_.setBacklight(index)) showRefusal(RideCommand::Backlight);
}

// ---- the rest of the window -----------------------------------------------------------------

void frmCtl::Check4_Click() {
  const bool open = check4_->isChecked();
  setFixedWidth(ApiLib::TwipsToPx(open ? kWideTwips : kNarrowTwips));
  // The console starts at the screen's right edge: the preview would open off the screen.
  if (open) {
    if (QScreen* screen = this->screen()) {
      const int overflow = frameGeometry().right() - screen->availableGeometry().right();
      if (overflow > 0) move(pos().x() - overflow, pos().y());
    }
  }
  check4_->setText(open ? QStringLiteral("<<") : QStringLiteral(">>"));
  check4_->setToolTip(open ? QStringLiteral("整理券プレビューを隠します")
                           : QStringLiteral("整理券プレビューを開きます"));
  check4_->setAccessibleName(check4_->toolTip());
}

void frmCtl::HScroll1_Change(int index) {
  label1_[size_t(index)]->setText(QString::number(hscroll1_[size_t(index)]->value()));
  emit scrollChanged(int16_t(hscroll1_[0]->value()), hscroll1_[1]->value());
}

void frmCtl::showPreviewMenu(const QPoint& globalPos) { mnuHide_->popup(globalPos); }

void frmCtl::MnuHideCopy_Click() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  clipboard->clear();
  clipboard->setImage(prev_->image());
}

void frmCtl::ShowOptions() { emit optionsRequested(); }

void frmCtl::ShowAbout() {
  const QString crlf = QStringLiteral("\r\n");
  const QString text =
      QStringLiteral("型番：") + ApiLib::ProgramBaseName() + crlf +
      QStringLiteral("バージョン：%1.%2.%3").arg(K31_VERSION_MAJOR).arg(K31_VERSION_MINOR).arg(K31_VERSION_PATCH) +
      crlf + crlf + QStringLiteral("路線バス運賃表示器シミュレーター") + crlf +
      QStringLiteral("Qt・SDL2・Open JTalk を使って作られています") + crlf;
  emit panelEnabledRequested(false);
  KVP4Res::Call_dlg110(this, 1, ApiLib::ToSjis(text));
  emit panelEnabledRequested(true);
}

// ---- settings -------------------------------------------------------------------------------

void frmCtl::GetCtrlDataInfo(CtlInfo& c) {
  // The inside of the window, which the window manager's frame does not move: restoring the
  // outer corner before the window is framed would creep up a title bar every restart.
  const QPoint pos = geometry().topLeft();
  c.CtlLeft = ApiLib::PxToTwips(pos.x());
  c.CtlTop = ApiLib::PxToTwips(pos.y());
  c.ChimeiSpeed = hscroll1_[0]->value();
  c.ChimeiScrollWait = hscroll1_[1]->value();
  c.CtlFrameMode = BackPanel_;
  c.SeiriPrevOpen = check4_->isChecked() ? 1 : 0;
  c.LateNightFare = ride_.lateNight() ? 1 : 0;
}

void frmCtl::SetCtrlDataInfo(const CtlInfo& c) {
  setGeometry(QRect(QPoint(ApiLib::TwipsToPx(c.CtlLeft), ApiLib::TwipsToPx(c.CtlTop)), size()));
  // Each bar's change handling runs as if the operator had moved it, even to the value it has.
  const int32_t values[2] = {c.ChimeiSpeed, c.ChimeiScrollWait};
  for (int i = 0; i < 2; ++i) {
    {
      const QSignalBlocker block(hscroll1_[size_t(i)]);
      hscroll1_[size_t(i)]->setValue(values[i]);
    }
    HScroll1_Change(i);
  }
  if (c.CtlFrameMode == 0 || c.CtlFrameMode == 1) BackPanel_ = c.CtlFrameMode;
  check4_->setChecked(c.SeiriPrevOpen == 1);
  Check4_Click();
  ride_.restoreLateNight(c.LateNightFare == 1);
  Frame1_DblClick(BackPanel_);
}
