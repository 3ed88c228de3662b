// frmOptionPages: the options dialog's page buttons and the controls of pages 0 to 4, with
// their captions, names and the wiring of their clicks.
#include "settings/frmOption.h"

#include "controls/M_Degit.h"
#include "settings/Looks.h"
#include "settings/frmOptionWidgets.h"
#include "support/ApiLib.h"

#include <QAction>
#include <memory>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using ApiLib::TwipsToPx;

QString indexed(const char* name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

template <class W>
W* named(W* widget, const QString& objectName, const QString& accessibleName) {
  widget->setObjectName(objectName);
  widget->setAccessibleName(accessibleName);
  return widget;
}

QLabel* caption(QWidget* parent, const QString& objectName, const QString& text, bool wrap = false) {
  auto* label = named(new QLabel(text, parent), objectName, text);
  label->setWordWrap(wrap);
  return label;
}

// Captions that end in a colon name the control they stand before.
QString withoutColon(const QString& text) {
  QString t = text;
  if (t.endsWith(u'：')) t.chop(1);
  return t;
}

QLineEdit* pathBox(QWidget* parent, const QString& objectName, const QString& purpose) {
  auto* box = named(new QLineEdit(parent), objectName, purpose);
  box->setMinimumWidth(80);
  return box;
}

QPushButton* dotsButton(QWidget* parent, const QString& objectName, const QString& purpose) {
  auto* button = named(new QPushButton(QStringLiteral("..."), parent), objectName, purpose);
  button->setAutoDefault(false);
  button->setFixedSize(TwipsToPx(375), TwipsToPx(330));
  return button;
}

QComboBox* dropDown(QWidget* parent, const QString& objectName, const QString& purpose) {
  auto* list = named(new QComboBox(parent), objectName, purpose);
  list->setEditable(false);
  list->setMaxVisibleItems(16);
  return list;
}

// One group of option buttons. Qt's automatic grouping takes in the buttons of nested frames
// too, so every group of the dialog is explicit, as the frames group them on the board.
void exclusive(QObject* owner, std::initializer_list<QAbstractButton*> buttons) {
  auto* group = new QButtonGroup(owner);
  group->setExclusive(true);
  for (QAbstractButton* b : buttons) group->addButton(b);
}

constexpr int kPageButtonTop = 45, kPageButtonStep = 740, kPageButtonHeight = 700;  // twips

void tighten(QLayout* layout, int margin = 6, int spacing = 4) {
  layout->setContentsMargins(margin, margin - 2, margin, margin - 2);
  layout->setSpacing(spacing);
}

}  // namespace

void frmOption::buildPageButtons() {
  static const char16_t* const buttons[] = {
      u"運賃データと　放送用データ", u"パネルと整理券番号表示", u"デジタル部品と情報用数字",
      u"停名の設定",                u"サウンド",               u"　　整理券　　　プレビュー",
      u"Web表示と　リモート操作"};
  static const char16_t* const frames[] = {
      u"運賃データと放送用データ", u"パネルと整理券番号表示", u"デジタル部品と情報用数字",
      u"停名の設定", u"サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）",
      u"整理券プレビュー", u"Web表示とリモート操作（ブラウザー・スマートフォン）"};
  // Seven buttons in the height six had: each a little lower, the captions still two lines.
  for (int i = 0; i < kPages; ++i) {
    auto* frame = named(new QGroupBox(QString::fromUtf16(frames[i]), this), indexed("Frame1", i),
                        QString::fromUtf16(frames[i]));
    frame->setGeometry(TwipsToPx(1455), TwipsToPx(75), TwipsToPx(8000), TwipsToPx(5000));
    Frame1_[size_t(i)] = frame;
    auto* button = new PageButton(QString::fromUtf16(buttons[i]), this);
    button->setObjectName(indexed("Option1", i));
    button->setGeometry(TwipsToPx(90), TwipsToPx(kPageButtonTop + i * kPageButtonStep), TwipsToPx(1250),
                        TwipsToPx(kPageButtonHeight));
    connect(button, &QPushButton::toggled, this, [this, i](bool on) {
      if (!on) return;
      // One page at a time, kept by hand: in a button group Qt lets Tab reach only the
      // checked button, and every page must be reachable from the keyboard.
      for (int j = 0; j < kPages; ++j)
        if (j != i) Option1_[size_t(j)]->setChecked(false);
      Option1_Click(i);
    });
    // A click on the page that shows keeps it shown.
    connect(button, &QPushButton::clicked, this, [button] { button->setChecked(true); });
    Option1_[size_t(i)] = button;
  }
  // Page 5 is the ticket plug-in's and page 6 the server's: each fills its frame with a layout
  // of its own.
}

void frmOption::buildOkButton() {
  // Created after the pages, so that Tab reaches it after the page's controls.
  Command4_ = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("Command4"),
                    QStringLiteral("OK"));
  Command4_->setGeometry(TwipsToPx(7995), TwipsToPx(5145), TwipsToPx(1380), TwipsToPx(375));
  Command4_->setDefault(true);
  connect(Command4_, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

void frmOption::buildPage0() {
  QGroupBox* page = Frame1_[0];
  auto* layout = new QVBoxLayout(page);
  tighten(layout, 10, 4);
  static const char16_t* const labels[] = {u"運賃データ(*.hy3)のあるフォルダー：",
                                           u"放送用データ(*****Tp.csv)のあるフォルダー："};
  static const char16_t* const opens[] = {u"上記運賃データの場所をエクスプローラで開く",
                                          u"上記放送用データの場所をエクスプローラで開く"};
  static const char16_t* const choose[] = {u"運賃データのフォルダーを選択",
                                           u"放送用データのフォルダーを選択"};
  for (int i = 0; i < 2; ++i) {
    const QString text = QString::fromUtf16(labels[i]);
    QLabel* label = caption(page, indexed("Label3", i), text);
    Text2_[size_t(i)] = pathBox(page, indexed("Text2", i), withoutColon(text));
    label->setBuddy(Text2_[size_t(i)]);
    Command3_[size_t(i)] = dotsButton(page, indexed("Command3", i), QString::fromUtf16(choose[i]));
    Command10_[size_t(i)] = named(new QPushButton(QString::fromUtf16(opens[i]), page),
                                  indexed("Command10", i), QString::fromUtf16(opens[i]));
    Command10_[size_t(i)]->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(Text2_[size_t(i)], 1);
    row->addWidget(Command3_[size_t(i)]);
    auto* open = new QHBoxLayout;
    open->addStretch(1);
    open->addWidget(Command10_[size_t(i)]);
    if (i == 1) layout->addSpacing(18);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addLayout(open);
    connect(Command3_[size_t(i)], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
    connect(Command10_[size_t(i)], &QPushButton::clicked, this, [this, i] { Command10_Click(i); });
  }
  layout->addStretch(1);
}

void frmOption::buildPage1() {
  QGroupBox* page = Frame1_[1];
  auto* columns = new QHBoxLayout(page);
  tighten(columns, 6, 8);

  // Left: the panel faces.
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  auto* frame4 = named(new QGroupBox(QStringLiteral("本体パネル"), page), QStringLiteral("Frame4"),
                       QStringLiteral("本体パネル"));
  auto* faces = new QVBoxLayout(frame4);
  tighten(faces, 6, 2);
  Option3_[0] = named(new QRadioButton(QStringLiteral("内蔵しているパネルを自動で割り当てる"), frame4),
                      indexed("Option3", 0), QStringLiteral("内蔵しているパネルを自動で割り当てる"));
  Option3_[1] = named(new QRadioButton(QStringLiteral("個別に設定する"), frame4),
                      indexed("Option3", 1), QStringLiteral("個別に設定する"));
  exclusive(frame4, {Option3_[0], Option3_[1]});
  Option3_[0]->setChecked(true);
  faces->addWidget(Option3_[0]);
  faces->addWidget(Option3_[1]);
  static const char16_t* const frameCaptions[] = {u"バックライトOFF時の画像：", u"ON1の画像：",
                                                  u"ON2の画像："};
  static const char16_t* const states[] = {u"OFF", u"ON1", u"ON2"};
  // Built-in and user-picture buttons of each state, as the board numbers them.
  static const int builtin[] = {7, 3, 4};
  static const int user[] = {6, 2, 5};
  for (int k = 0; k < 3; ++k) {
    const QString state = QString::fromUtf16(states[k]);
    auto* frame = named(new QGroupBox(QString::fromUtf16(frameCaptions[k]), frame4),
                        indexed("Frame6", k), QString::fromUtf16(frameCaptions[k]));
    auto* grid = new QGridLayout(frame);
    tighten(grid, 5, 2);
    QRadioButton* b = named(new QRadioButton(QStringLiteral("内蔵"), frame),
                            indexed("Option3", builtin[k]), QStringLiteral("内蔵（%1）").arg(state));
    QRadioButton* u = named(new QRadioButton(QStringLiteral("ユーザーパネル"), frame),
                            indexed("Option3", user[k]),
                            QStringLiteral("ユーザーパネル（%1）").arg(state));
    exclusive(frame, {b, u});
    b->setChecked(true);
    Option3_[size_t(builtin[k])] = b;
    Option3_[size_t(user[k])] = u;
    txtSelectPanel_[size_t(k)] = pathBox(frame, indexed("txtSelectPanel", k),
                                         QStringLiteral("ユーザーパネルの画像（%1）").arg(state));
    Command6_[size_t(k)] = dotsButton(frame, indexed("Command6", k),
                                      QStringLiteral("ユーザーパネルの画像を選択（%1）").arg(state));
    auto* choice = new QHBoxLayout;
    choice->addWidget(b);
    choice->addWidget(u);
    choice->addStretch(1);
    grid->addLayout(choice, 0, 0, 1, 2);
    grid->addWidget(txtSelectPanel_[size_t(k)], 1, 0);
    grid->addWidget(Command6_[size_t(k)], 1, 1);
    faces->addWidget(frame);
    Frame6_[size_t(k)] = frame;
    connect(Command6_[size_t(k)], &QPushButton::clicked, this, [this, k] { Command6_Click(k); });
  }
  faces->addStretch(1);
  left->addWidget(frame4, 1);
  QLabel* note = caption(page, indexed("Label5", 1),
                         QStringLiteral("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。"
                                        "大きいパネルの場合、はみ出た部分（右・下）が切り取られます。"
                                        "逆に小さいパネルの場合は左上から表示され、余白部分はグレーに"
                                        "なりますのでご注意ください。"),
                         true);

  // Right: the ticket-number labels.
  auto* right = new QVBoxLayout;
  right->setSpacing(4);
  Check1_ = named(new QCheckBox(QStringLiteral("整理券番号自動表示機能を使用"), page),
                  QStringLiteral("Check1"), QStringLiteral("整理券番号自動表示機能を使用"));
  Frame3_ = named(new QGroupBox(page), QStringLiteral("Frame3"),
                  QStringLiteral("整理券番号表示の設定"));
  auto* labels = new QVBoxLayout(Frame3_);
  tighten(labels, 6, 3);
  QLabel* modeLabel = caption(Frame3_, indexed("Label4", 5), QStringLiteral("整理券番号表示設定"));
  Combo2_ = dropDown(Frame3_, QStringLiteral("Combo2"), QStringLiteral("整理券番号表示設定"));
  modeLabel->setBuddy(Combo2_);
  Check2_ = named(new QCheckBox(QStringLiteral("数字が1桁の番号は頭に0を付け足す"), Frame3_),
                  QStringLiteral("Check2"), QStringLiteral("数字が1桁の番号は頭に0を付け足す"));
  QLabel* heading = caption(Frame3_, indexed("Label4", 1),
                            QStringLiteral("整理券番号のバックライトカラー(文字色)"), true);
  auto* swatches = new QHBoxLayout;
  swatches->setSpacing(3);
  static const char16_t* const colourCaptions[] = {u"OFF：", u"ON1：", u"ON2："};
  for (int k = 0; k < 3; ++k) {
    const QString text = QString::fromUtf16(colourCaptions[k]);
    QLabel* l = caption(Frame3_, indexed("Label4", 2 + k), text);
    auto* button = named(new ColorButton(Frame3_), indexed("Command5", k),
                         QStringLiteral("整理券番号の文字色（%1）").arg(withoutColon(text)));
    l->setBuddy(button);
    swatches->addWidget(l);
    swatches->addWidget(button);
    if (k < 2) swatches->addSpacing(4);
    Command5_[size_t(k)] = button;
    connect(button, &QPushButton::clicked, this, [this, button] { GetBtnColor(*button); });
  }
  swatches->addStretch(1);
  labels->addWidget(modeLabel);
  labels->addWidget(Combo2_);
  labels->addWidget(Check2_);
  labels->addSpacing(4);
  labels->addWidget(heading);
  labels->addLayout(swatches);
  QLabel* note15 = caption(page, QStringLiteral("Label15"),
                           QStringLiteral("※ユーザーパネルに直接番号をデザインしている場合には"
                                          "上記チェックをOFFにしてください。"),
                           true);
  right->addWidget(Check1_);
  right->addWidget(Frame3_);
  right->addWidget(note15);
  right->addStretch(1);
  right->addWidget(note);

  columns->addLayout(left, 11);
  columns->addLayout(right, 9);
}

void frmOption::buildPage2() {
  QGroupBox* page = Frame1_[2];
  auto* layout = new QVBoxLayout(page);
  tighten(layout, 6, 6);

  auto* frame0 = named(new QGroupBox(QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合は"
                                                    "この部分も同色となります）"),
                                     page),
                       indexed("Frame5", 0), QStringLiteral("デジタル部品の背景色と文字色"));
  auto* colours = new QGridLayout(frame0);
  tighten(colours, 8, 4);
  static const char16_t* const colourCaptions[] = {u"背景色：", u"未発光時の文字色：", u"発光時の文字色："};
  for (int k = 0; k < 3; ++k) {
    const QString text = QString::fromUtf16(colourCaptions[k]);
    QLabel* l = caption(frame0, indexed("Label6", k), text);
    auto* button = named(new ColorButton(frame0), indexed("Command8", k),
                         QStringLiteral("デジタル部品の%1").arg(withoutColon(text)));
    l->setBuddy(button);
    colours->addWidget(l, 0, 2 * k, Qt::AlignRight);
    colours->addWidget(button, 0, 2 * k + 1, Qt::AlignLeft);
    Command8_[size_t(k)] = button;
    connect(button, &QPushButton::clicked, this, [this, k] { Command8_Click(k); });
  }
  QLabel* previewLabel = caption(frame0, indexed("Label6", 3), QStringLiteral("プレビュー"));
  M_Degit1_ = named(new M_Degit(frame0), QStringLiteral("M_Degit1"), QStringLiteral("プレビュー"));
  M_Degit1_->loadDesign(4, 0);
  M_Degit1_->setUserSet(false);
  M_Degit1_->setValue(120);  // lit and unlit segments side by side
  colours->addWidget(previewLabel, 1, 0, Qt::AlignRight);
  colours->addWidget(M_Degit1_, 1, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
  // A named set of colours for the digits, the ticket numbers and the strip at once, in the row
  // of the preview where it shows at once what it did.
  cmdLooks_ = named(new QPushButton(QStringLiteral("表示の見た目..."), frame0),
                    QStringLiteral("cmdLooks"), QStringLiteral("表示の見た目"));
  // The list opens under the button without a loop of its own, so the button stays a plain
  // button for the keyboard and for screen readers.
  auto* looks = new QMenu(cmdLooks_);
  looks->setObjectName(QStringLiteral("mnuLooks"));
  for (const Look& look : Looks::All()) {
    const QString name = look.name;
    looks->addAction(name, this, [this, name] {
      if (const Look* l = Looks::Find(name)) applyLook(*l);
    });
  }
  connect(cmdLooks_, &QPushButton::clicked, this, [this, looks] {
    looks->popup(cmdLooks_->mapToGlobal(QPoint(0, cmdLooks_->height())));
  });
  colours->addWidget(cmdLooks_, 1, 3, 1, 3, Qt::AlignRight | Qt::AlignVCenter);
  colours->setColumnStretch(6, 1);
  layout->addWidget(frame0);

  auto* frame1 = named(new QGroupBox(QStringLiteral("情報用数字の設定"), page), indexed("Frame5", 1),
                       QStringLiteral("情報用数字の設定"));
  auto* rows = new QVBoxLayout(frame1);
  tighten(rows, 8, 3);
  static const char16_t* const checkCaptions[] = {
      u"停留所の順番（区間・個数）を、　　　　　　  コマ目に表示する。",
      u"整理券番号を、  　　　　　　コマ目に表示する。", u"系統番号を、  　　　　　　コマ目に表示する。",
      u"データの　　　  　　　　　列目の値を、  　　　　　　コマ目に表示する。", u"0から数える"};
  static const char16_t* const listPurposes[] = {u"停留所の順番を表示するコマ", u"整理券番号を表示するコマ",
                                                 u"系統番号を表示するコマ", u"データの値を表示するコマ",
                                                 u"表示するデータの列"};
  for (int i = 0; i < 5; ++i) {
    const QString text = QString::fromUtf16(checkCaptions[i]);
    Check3_[size_t(i)] = named(new QCheckBox(text, frame1), indexed("Check3", i),
                               QString(text).replace(QChar(0x3000), u' ').simplified());
    Combo4_[size_t(i)] = dropDown(frame1, indexed("Combo4", i), QString::fromUtf16(listPurposes[i]));
  }
  auto* first = new QHBoxLayout;
  first->addWidget(Check3_[0]);
  first->addSpacing(12);
  first->addWidget(Check3_[4]);
  first->addStretch(1);
  rows->addLayout(first);
  for (int i = 1; i <= 3; ++i) {
    auto* row = new QHBoxLayout;
    row->addWidget(Check3_[size_t(i)]);
    row->addStretch(1);
    rows->addLayout(row);
  }
  // The lists sit in the gaps their captions leave.
  new BlankOverlay(Check3_[0], Combo4_[0], 0);
  new BlankOverlay(Check3_[1], Combo4_[1], 0);
  new BlankOverlay(Check3_[2], Combo4_[2], 0);
  new BlankOverlay(Check3_[3], Combo4_[4], 0);
  new BlankOverlay(Check3_[3], Combo4_[3], 1);
  layout->addWidget(frame1);

  layout->addWidget(caption(page, QStringLiteral("Label7"),
                            QStringLiteral("デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブル"
                                           "クリックして設定してください。また、これら情報用数字は"
                                           "運賃の表示よりも優先されます。"),
                            true));
  layout->addStretch(1);
}

void frmOption::buildPage3() {
  QGroupBox* page = Frame1_[3];
  auto* grid = new QGridLayout(page);
  tighten(grid, 12, 8);
  static const char16_t* const colourCaptions[] = {u"背景色：", u"文字色："};
  for (int k = 0; k < 2; ++k) {
    const QString text = QString::fromUtf16(colourCaptions[k]);
    QLabel* l = caption(page, indexed("Label8", k), text);
    auto* button = named(new ColorButton(page), indexed("Command9", k),
                         QStringLiteral("停名の%1").arg(withoutColon(text)));
    l->setBuddy(button);
    grid->addWidget(l, k, 0);
    grid->addWidget(button, k, 1, Qt::AlignLeft);
    Command9_[size_t(k)] = button;
    connect(button, &QPushButton::clicked, this, [this, button] { GetBtnColor(*button); });
  }
  QLabel* fontLabel = caption(page, QStringLiteral("Label9"), QStringLiteral("フォントオプション："));
  Combo3_ = dropDown(page, QStringLiteral("Combo3"), QStringLiteral("フォントオプション"));
  Combo3_->setMinimumContentsLength(16);
  fontLabel->setBuddy(Combo3_);
  grid->addWidget(fontLabel, 2, 0);
  grid->addWidget(Combo3_, 2, 1, Qt::AlignLeft);
  Check4_ = named(new QCheckBox(QStringLiteral("太字（表示の不具合はサポート対象外）"), page),
                  QStringLiteral("Check4"), QStringLiteral("太字（表示の不具合はサポート対象外）"));
  grid->addWidget(Check4_, 3, 0, 1, 2);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(4, 1);
}

void frmOption::buildPage4() {
  QGroupBox* page = Frame1_[4];
  auto* layout = new QVBoxLayout(page);
  tighten(layout, 6, 3);

  // Label, path box and chooser of one sound, in the grid given.
  auto soundRow = [this](QGridLayout* grid, int row, QWidget* parent, int labelIndex, int index,
                         const QString& text, const QString& purpose) {
    QLabel* l = caption(parent, indexed("Label1", labelIndex), text);
    txtSelectSound_[size_t(index)] = pathBox(parent, indexed("txtSelectSound", index), purpose);
    cmdSelectSound_[size_t(index)] =
        dotsButton(parent, indexed("cmdSelectSound", index), purpose + QStringLiteral("を選択"));
    l->setBuddy(txtSelectSound_[size_t(index)]);
    grid->addWidget(l, row, 0);
    grid->addWidget(txtSelectSound_[size_t(index)], row, 1);
    grid->addWidget(cmdSelectSound_[size_t(index)], row, 2);
  };
  // An "always this sound" option with its path box and chooser on one line.
  auto alwaysRow = [this](QVBoxLayout* into, QWidget* parent, int option, int index,
                          const QString& purpose) {
    auto* row = new QHBoxLayout;
    Option2_[size_t(option)] = named(new QRadioButton(QStringLiteral("常に右記のサウンドを鳴らす"), parent),
                                     indexed("Option2", option),
                                     QStringLiteral("常に右記のサウンドを鳴らす（%1）").arg(purpose));
    txtSelectSound_[size_t(index)] = pathBox(parent, indexed("txtSelectSound", index), purpose);
    cmdSelectSound_[size_t(index)] =
        dotsButton(parent, indexed("cmdSelectSound", index), purpose + QStringLiteral("を選択"));
    row->addWidget(Option2_[size_t(option)]);
    row->addWidget(txtSelectSound_[size_t(index)], 1);
    row->addWidget(cmdSelectSound_[size_t(index)]);
    into->addLayout(row);
  };
  // A "playback" frame with its two wrapping options.
  auto playback = [](QWidget* parent, const char* frameName, const char* optionName,
                     std::array<QRadioButton*, 2>& options, const QString& sync, const QString& async) {
    auto* frame = named(new QGroupBox(QStringLiteral("再生方法"), parent), QLatin1String(frameName),
                        QStringLiteral("再生方法"));
    auto* v = new QVBoxLayout(frame);
    tighten(v, 5, 2);
    options[0] = named(new WrapRadioButton(sync, frame), indexed(optionName, 0), sync);
    options[1] = named(new WrapRadioButton(async, frame), indexed(optionName, 1), async);
    v->addWidget(options[0]);
    v->addWidget(options[1]);
    exclusive(frame, {options[0], options[1]});
    return frame;
  };

  auto* top = new QGridLayout;
  top->setSpacing(3);
  soundRow(top, 0, page, 0, 0, QStringLiteral("系統設定時のサウンド："), QStringLiteral("系統設定時のサウンド"));
  soundRow(top, 1, page, 1, 1, QStringLiteral("リセット時のサウンド："), QStringLiteral("リセット時のサウンド"));
  layout->addLayout(top);

  auto* switcher = new QHBoxLayout;
  Option5_[1] = named(new QRadioButton(QStringLiteral("送り・戻し時のサウンド..."), page),
                      indexed("Option5", 1), QStringLiteral("送り・戻し時のサウンド..."));
  Option5_[0] = named(new QRadioButton(QStringLiteral("放送前のサウンド..."), page),
                      indexed("Option5", 0), QStringLiteral("放送前のサウンド..."));
  exclusive(page, {Option5_[0], Option5_[1]});
  switcher->addWidget(Option5_[1]);
  switcher->addSpacing(12);
  switcher->addWidget(Option5_[0]);
  switcher->addStretch(1);
  layout->addLayout(switcher);
  for (int i = 0; i < 2; ++i)
    connect(Option5_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Option5_Click(i);
    });

  // The two sound frames share one place; the switch above brings one to the front.
  auto* stack = new QGridLayout;
  stack->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(stack, 1);

  // Frame2(1): the step sound.
  {
    const QString purpose = QStringLiteral("送り・戻し時のサウンド");
    auto* frame = named(new QGroupBox(QStringLiteral("送り・戻し時のサウンド"), page), indexed("Frame2", 1),
                        QStringLiteral("送り・戻し時のサウンド"));
    auto* v = new QVBoxLayout(frame);
    tighten(v, 6, 3);
    alwaysRow(v, frame, 0, 7, purpose);
    const QString byColumn = QStringLiteral(
        "運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した"
        "列のデータの内容が1～3以外の場合はサウンドは鳴りません）");
    Option2_[1] = named(new WrapRadioButton(byColumn, frame), indexed("Option2", 1), byColumn);
    v->addWidget(Option2_[1]);
    auto* columnRow = new QHBoxLayout;
    columnRow->addSpacing(20);
    QLabel* columnLabel = caption(frame, indexed("Label1", 2),
                                  QStringLiteral("運賃データの                        　　　　　　　　　"
                                                 "列目                     のデータが、"));
    columnLabel->setAccessibleName(QStringLiteral("運賃データの 列目 のデータが、"));
    Combo1_ = dropDown(frame, QStringLiteral("Combo1"), QStringLiteral("サウンドを選ぶ運賃データの列"));
    columnLabel->setBuddy(Combo1_);
    columnRow->addWidget(columnLabel);
    columnRow->addStretch(1);
    v->addLayout(columnRow);
    new BlankOverlay(columnLabel, Combo1_, 0);
    auto* lower = new QHBoxLayout;
    auto* files = new QGridLayout;
    files->setSpacing(3);
    for (int k = 0; k < 3; ++k) {
      const QString when = QStringLiteral("「%1」の場合").arg(k + 1);
      soundRow(files, k, frame, 3 + k, 8 + k, when, purpose + when);
    }
    lower->addSpacing(20);
    lower->addLayout(files, 1);
    lower->addWidget(playback(frame, "Frame8", "Option6", Option6_,
                              QStringLiteral("同期再生(サウンドが完全に再生された後で運賃切り替え)"),
                              QStringLiteral("非同期再生(サウンドを再生しながら運賃切り替え)")),
                     1);
    v->addLayout(lower);
    v->addStretch(1);
    exclusive(frame, {Option2_[0], Option2_[1]});
    Option2_[0]->setChecked(true);
    Option6_[1]->setChecked(true);
    Frame2_[1] = frame;
    stack->addWidget(frame, 0, 0);
  }

  // Frame2(0): the sound before an announcement.
  {
    const QString purpose = QStringLiteral("放送前のサウンド");
    const QString title = QStringLiteral(
        "放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。");
    auto* frame = named(new QGroupBox(title, page), indexed("Frame2", 0), title);
    auto* v = new QVBoxLayout(frame);
    tighten(v, 6, 3);
    alwaysRow(v, frame, 2, 3, purpose);
    const QString byFlag = QStringLiteral(
        "放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす（フラグの内容が"
        "1～3以外の場合はサウンドは鳴りません）");
    Option2_[3] = named(new WrapRadioButton(byFlag, frame), indexed("Option2", 3), byFlag);
    v->addWidget(Option2_[3]);
    auto* lower = new QHBoxLayout;
    auto* files = new QGridLayout;
    files->setSpacing(3);
    static const int labelIndex[] = {9, 10, 11};
    for (int k = 0; k < 3; ++k) {
      const QString when = QStringLiteral("「%1」の場合").arg(k + 1);
      soundRow(files, k, frame, labelIndex[k], 4 + k, when, purpose + when);
    }
    lower->addSpacing(20);
    lower->addLayout(files, 1);
    lower->addWidget(playback(frame, "Frame9", "Option7", Option7_,
                              QStringLiteral("同期再生(サウンドが完全に再生された後で放送開始)"),
                              QStringLiteral("非同期再生(サウンドを再生しながら放送開始)")),
                     1);
    v->addLayout(lower);
    v->addWidget(caption(frame, indexed("Label1", 7),
                         QStringLiteral("「放送前のサウンド」再生時は、停名のスクロールが停止することが"
                                        "ありますので、あらかじめご了承ください。"),
                         true));
    // A synchronous sound holds the board; how long at most is the user's to know.
    auto* limit = new QLabel(QStringLiteral("同期再生のサウンドは30秒で打ち切ります。"), frame);
    limit->setObjectName(QStringLiteral("lblSyncLimit"));
    limit->setWordWrap(true);
    v->addWidget(limit);
    v->addStretch(1);
    exclusive(frame, {Option2_[2], Option2_[3]});
    Option2_[2]->setChecked(true);
    Option7_[0]->setChecked(true);
    Frame2_[0] = frame;
    stack->addWidget(frame, 0, 0);
  }

  for (int i = 0; i < 11; ++i)
    if (QPushButton* chooser = cmdSelectSound_[size_t(i)])
      connect(chooser, &QPushButton::clicked, this, [this, i] { cmdSelectSound_Click(i); });
  // "試聴" in each sound box's menu: the sound plays, or the user is told why it cannot.
  for (QLineEdit* box : txtSelectSound_) {
    if (!box) continue;
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QLineEdit::customContextMenuRequested, this, [this, box](const QPoint& at) {
      std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
      menu->addSeparator();
      QAction* trial = menu->addAction(QStringLiteral("試聴"));
      trial->setEnabled(bool(soundTrial_));
      connect(trial, &QAction::triggered, this, [this, box] { TrySound(box); });
      menu->exec(box->mapToGlobal(at));
    });
  }
}

void frmOption::TrySound(QLineEdit* box) {
  if (!soundTrial_ || !box) return;
  const QString why = soundTrial_(box->text().trimmed());
  if (!why.isEmpty())
    ApiLib::MsgBox(why, ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Exclamation,
                   QStringLiteral("試聴"), this);
}
