// SeirikenPage: builds the page's controls and keeps the live settings in step with them.
#include "plugin/SeirikenPage.h"

#include "plugin/mdlSeiriken.h"
#include "support/ApiLib.h"
#include "support/KVP4Res.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
template <class W>
W* Named(W* w, const char* objectName, const QString& accessible) {
  w->setObjectName(QLatin1String(objectName));
  w->setAccessibleName(accessible);
  return w;
}
}  // namespace

SeirikenPage::SeirikenPage(SeirikenInfo& live, QWidget* parent, StartDate date) : QWidget(parent), live_(live) {
  setObjectName(QStringLiteral("Frame1_5"));
  setAccessibleName(QStringLiteral("整理券プレビュー"));

  chkUseSeiriPrev = Named(new QCheckBox(QStringLiteral("整理券プレビュー機能を使用する")),
                          "chkUseSeiriPrev", QStringLiteral("整理券プレビュー機能を使用する"));

  Frame10 = Named(new QGroupBox(QStringLiteral("整理券プラグイン設定")), "Frame10",
                  QStringLiteral("整理券プラグイン設定"));
  Label2 = Named(new QLabel(QStringLiteral(
                     "整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）：")),
                 "Label2", QStringLiteral("整理券プラグインの見出し"));
  Label2->setWordWrap(true);
  txtSeiriPlgDir = Named(new QLineEdit, "txtSeiriPlgDir", QStringLiteral("整理券プラグイン"));
  Label2->setBuddy(txtSeiriPlgDir);
  Command1 = Named(new QPushButton(QStringLiteral("...")), "Command1", QStringLiteral("プラグインの選択"));
  // The board draws a cross from a symbol font; a plain multiplication sign is the same mark.
  Command11 = Named(new QPushButton(QStringLiteral("×")), "Command11", QStringLiteral("プラグインのクリア"));
  for (QPushButton* b : {Command1, Command11}) b->setFixedWidth(28);
  Command1->setToolTip(QStringLiteral("プラグインの選択"));
  Command11->setToolTip(QStringLiteral("プラグインのクリア"));
  Label11 = Named(new QLabel(QStringLiteral("上記プラグインのプロパティ：")), "Label11",
                  QStringLiteral("上記プラグインのプロパティ："));
  List1 = Named(new QListWidget, "List1", QStringLiteral("上記プラグインのプロパティ"));
  Label11->setBuddy(List1);
  Label13 = Named(new QLabel(QStringLiteral("上記プラグインの特記事項：")), "Label13",
                  QStringLiteral("上記プラグインの特記事項："));
  txtPlginComment = Named(new QPlainTextEdit, "txtPlginComment", QStringLiteral("上記プラグインの特記事項"));
  txtPlginComment->setReadOnly(true);
  Label13->setBuddy(txtPlginComment);

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(txtSeiriPlgDir, 1);
  pathRow->addWidget(Command1);
  pathRow->addWidget(Command11);
  auto* infoGrid = new QGridLayout;
  infoGrid->addWidget(Label11, 0, 0);
  infoGrid->addWidget(Label13, 0, 1);
  infoGrid->addWidget(List1, 1, 0);
  infoGrid->addWidget(txtPlginComment, 1, 1);
  // The page has the room of one frame of the dialog, and the capability list and comment take
  // what the other controls leave: tight spacing, no minimum that could push them past the
  // bottom of their frame (a list that does not show all its lines scrolls instead), and rows
  // only as tall as the font's lines.
  List1->setUniformItemSizes(true);
  for (QAbstractScrollArea* box : {static_cast<QAbstractScrollArea*>(List1),
                                   static_cast<QAbstractScrollArea*>(txtPlginComment)}) {
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    box->setMinimumHeight(3 * box->fontMetrics().lineSpacing() + 2 * box->frameWidth() + 4);
  }
  infoGrid->setVerticalSpacing(1);
  infoGrid->setRowStretch(1, 1);
  auto* f10 = new QVBoxLayout(Frame10);
  f10->setContentsMargins(6, 1, 6, 3);
  f10->setSpacing(2);
  f10->addWidget(Label2);
  f10->addLayout(pathRow);
  f10->addLayout(infoGrid, 1);

  Frame7 = Named(new QGroupBox(QStringLiteral(
                     "日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）")),
                 "Frame7", QStringLiteral("日付の設定"));
  const QString captions[3] = {
      QStringLiteral("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"),
      QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"),
      QStringLiteral("右記の日付に固定")};
  const char* names[3] = {"Option4_0", "Option4_1", "Option4_2"};
  dateGroup_ = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    Option4[size_t(i)] = Named(new QRadioButton(captions[i]), names[i], captions[i]);
    dateGroup_->addButton(Option4[size_t(i)], i);
  }
  Label10 = Named(new QLabel, "Label10", QStringLiteral("固定する日付"));
  Label10->setFrameShape(QFrame::StyledPanel);
  Label10->setMinimumWidth(90);
  Command7 = Named(new QPushButton(QStringLiteral("日付選択...")), "Command7", QStringLiteral("日付選択..."));
  Label14 = Named(new QLabel(QStringLiteral(
                      "系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の日付変更を行いません。")),
                  "Label14", QStringLiteral("日付の保持についての注意"));
  Label14->setWordWrap(true);
  Label14->setIndent(22);
  QFont small = Label14->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  Label14->setFont(small);
  auto* fixedRow = new QHBoxLayout;
  fixedRow->addWidget(Option4[2]);
  fixedRow->addWidget(Label10);
  fixedRow->addWidget(Command7);
  fixedRow->addStretch(1);
  auto* f7 = new QVBoxLayout(Frame7);
  f7->setContentsMargins(6, 0, 6, 2);
  f7->setSpacing(0);
  fixedRow->setContentsMargins(0, 0, 0, 0);
  f7->addWidget(Option4[0]);
  f7->addWidget(Option4[1]);
  f7->addWidget(Label14);
  f7->addLayout(fixedRow);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(2);
  page->addWidget(chkUseSeiriPrev);
  page->addWidget(Frame10, 1);
  page->addWidget(Frame7);
  page->addStretch(0);

  // The controls as designed, then the live values; the fixed date starts as today's.
  chkUseSeiriPrev->setChecked(Checked(live.UseSeiriPrev));
  showFrames(chkUseSeiriPrev->isChecked());
  txtSeiriPlgDir->setText(live.SeiriPlgFile);
  const int16_t modes[3] = {live.DateSystemPrint, live.DateSystemRoute, live.DateFixed};
  for (int i = 0; i < 3; ++i)
    if (OptionSet(modes[i])) Option4[size_t(i)]->setChecked(true);

  connect(chkUseSeiriPrev, &QCheckBox::toggled, this, [this](bool on) {
    live_.UseSeiriPrev = on ? 1 : 0;
    showFrames(on);
  });
  // Typed text reaches the drawing at once; it loads nothing until the next start-up.
  connect(txtSeiriPlgDir, &QLineEdit::textChanged, this,
          [this](const QString& t) { live_.SeiriPlgFile = t; });
  for (QRadioButton* b : Option4) connect(b, &QRadioButton::toggled, this, [this] { storeDateModes(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
  connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });

  setFixedDate(date == StartDate::Today ? ApiLib::SlashDateText(ApiLib::Now().date()) : live.FixedDate);
}

void SeirikenPage::showFrames(bool on) {
  for (QGroupBox* f : {Frame10, Frame7}) {
    f->setEnabled(on);
    f->setVisible(on);
  }
}

void SeirikenPage::storeDateModes() {
  SeirikenInfo& s = live_;
  s.DateSystemPrint = OptionValue(Option4[0]->isChecked());
  s.DateSystemRoute = OptionValue(Option4[1]->isChecked());
  s.DateFixed = OptionValue(Option4[2]->isChecked());
}

void SeirikenPage::setFixedDate(const QString& text) {
  Label10->setText(text);
  live_.FixedDate = text;
}

int32_t SeirikenPage::SetPlgin(const QString& path) { return show(mdlSeiriken::SetPlgin(path)); }

void SeirikenPage::ShowLoaded(const mdlSeiriken::PlginLoad& r) {
  if (r.code == 0) return;
  txtPlginComment->setPlainText(r.comment);
  List1->clear();
  List1->addItems(r.lines);
}

int32_t SeirikenPage::show(const mdlSeiriken::PlginLoad& r) {
  if (r.code == 0) return 0;
  ShowLoaded(r);
  emit previewSizeChanged(r.previewTwips);
  if (r.addCorps) emit corpsAdded(r.corps);
  return r.code;
}

void SeirikenPage::SetFromSettings(const SeirikenInfo& s) {
  chkUseSeiriPrev->setChecked(Checked(s.UseSeiriPrev));
  txtSeiriPlgDir->setText(s.SeiriPlgFile);
  // Each button takes its stored value in turn, as option buttons do: a true one selects
  // itself, a false one that is selected leaves the group with none.
  const int16_t modes[3] = {s.DateSystemPrint, s.DateSystemRoute, s.DateFixed};
  for (int i = 0; i < 3; ++i) {
    QRadioButton* b = Option4[size_t(i)];
    if (OptionSet(modes[i])) {
      b->setChecked(true);
    } else if (b->isChecked()) {
      dateGroup_->setExclusive(false);
      b->setChecked(false);
      dateGroup_->setExclusive(true);
    }
  }
  setFixedDate(s.FixedDate);
  // A control set to the value it already had signals nothing: copy them all once.
  GetToSettings(live_);
  // A plug-in that is there but does not load would leave the preview blank and this page
  // empty with nothing said: say why, as the chooser does. One that is gone stays quiet.
  const QString path = txtSeiriPlgDir->text();
  if (SetPlgin(path) == 0 && !path.isEmpty() && QFileInfo::exists(path))
    ApiLib::MsgBox(mdlSeiriken::LoadErrorText(path), ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Critical,
                   mdlSeiriken::kLoadErrorTitle, this);
}

mdlSeiriken::PlginLoad SeirikenPage::LoadWithoutPage(SeirikenInfo& live, const SeirikenInfo& s) {
  live.UseSeiriPrev = Checked(s.UseSeiriPrev) ? 1 : 0;
  // As the line edit holds it: at most its longest text.
  live.SeiriPlgFile = s.SeiriPlgFile.left(32767);
  // The option buttons are one exclusive group, set in turn: the last true one stays selected,
  // and with none true none is.
  const int16_t modes[3] = {s.DateSystemPrint, s.DateSystemRoute, s.DateFixed};
  int selected = -1;
  for (int i = 0; i < 3; ++i)
    if (OptionSet(modes[i])) selected = i;
  live.DateSystemPrint = OptionValue(selected == 0);
  live.DateSystemRoute = OptionValue(selected == 1);
  live.DateFixed = OptionValue(selected == 2);
  live.FixedDate = s.FixedDate;
  const QString path = live.SeiriPlgFile;
  mdlSeiriken::PlginLoad r = mdlSeiriken::SetPlgin(path);
  if (r.code == 0 && !path.isEmpty() && QFileInfo::exists(path))
    ApiLib::MsgBox(mdlSeiriken::LoadErrorText(path), ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Critical,
                   mdlSeiriken::kLoadErrorTitle, nullptr);
  return r;
}

void SeirikenPage::GetToSettings(SeirikenInfo& s) const {
  s.UseSeiriPrev = chkUseSeiriPrev->isChecked() ? 1 : 0;
  s.SeiriPlgFile = txtSeiriPlgDir->text();
  s.DateSystemPrint = OptionValue(Option4[0]->isChecked());
  s.DateSystemRoute = OptionValue(Option4[1]->isChecked());
  s.DateFixed = OptionValue(Option4[2]->isChecked());
  s.FixedDate = Label10->text();
}

void SeirikenPage::Command1_Click() {
  const QString chosen = KVP4Res::Kv3FileDlg(this, 0, mdlSeiriken::ChooserFilter(), QString(),
                                             mdlSeiriken::kChooserTitle);
  const mdlSeiriken::ChooseOutcome o = mdlSeiriken::ChoosePlugin(chosen);
  if (o.cancelled) return;
  if (o.clearCorpList) emit corpListCleared();
  show(o.load);
  if (o.newPath) txtSeiriPlgDir->setText(*o.newPath);
  if (o.message)
    ApiLib::MsgBox(o.message->text, ApiLib::MsgButtons::Ok, o.message->icon, o.message->title, this);
}

void SeirikenPage::Command11_Click() {
  txtSeiriPlgDir->clear();
  List1->clear();
  txtPlginComment->clear();
}

void SeirikenPage::Command7_Click() {
  KVP4Res::DateRecord d{};
  if (KVP4Res::Call_dlg111(this, d) == 0) return;
  setFixedDate(mdlSeiriken::FixedDateText(d));
}
