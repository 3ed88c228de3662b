// frmOption: the options dialog's event handling and its transfer to and from the live settings. The pages
// themselves are built in frmOptionPages.cpp; the owner applies what it holds to the panel.
#include "settings/frmOption.h"

#include "controls/M_Degit.h"
#include "settings/Looks.h"
#include "settings/OptionPages.h"
#include "settings/OptionTransfer.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOptionWidgets.h"
#include "support/ApiLib.h"
#include "support/Fonts.h"
#include "support/KVP4Res.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

frmOption::frmOption(SettingsRecord& live, QWidget* parent) : QDialog(parent), live_(live) {
  setObjectName(QStringLiteral("frmOption"));
  setWindowTitle(QStringLiteral("オプション"));
  setAccessibleName(QStringLiteral("オプション"));
  QFont face(Fonts::PGothic);
  face.setPointSize(9);
  setFont(face);
  setFixedSize(ApiLib::TwipsToPx(9570), ApiLib::TwipsToPx(5610));

  buildPageButtons();
  buildPage0();
  buildPage1();
  buildPage2();
  buildPage3();
  buildPage4();
  buildOkButton();

  // Creating the dialog: the preview digit's size class, then the fixed lists.
  M_Degit1_->setDegitSize(0);
  const QStringList cells = OptionPages::NumberEntries(50);
  for (int i = 0; i <= 3; ++i) {
    Combo4_[size_t(i)]->addItems(cells);
    Combo4_[size_t(i)]->setCurrentIndex(0);
  }
  const QStringList columns = OptionPages::NumberEntries(150);
  Combo1_->addItems(columns);
  Combo1_->setCurrentIndex(0);
  Combo4_[4]->addItems(columns);
  Combo4_[4]->setCurrentIndex(0);
  AddComboItem();
  Combo3_->addItems(OptionPages::FontModeEntries());
  Combo3_->setCurrentIndex(-1);  // the font mode comes from the settings

  bindSettings();

  // The design-time state: unchecked boxes keep their lists disabled, the automatic panels
  // keep the per-state frames hidden, and the first page and the step-sound frame are in front.
  Check1_Click();
  for (int i = 0; i <= 3; ++i) Check3_Click(i);
  Option3_Click();
  Option1_[0]->setChecked(true);
  Option1_Click(0);
  Option5_[1]->setChecked(true);
  Option5_Click(1);
}

QWidget* frmOption::seirikenPageHost() const { return Frame1_[5]; }

QWidget* frmOption::serverPageHost() const { return Frame1_[6]; }

void frmOption::setSeirikenPage(QWidget* page, std::function<void(const SeirikenInfo&)> load) {
  seirikenPage_ = page;
  loadSeirikenPage_ = std::move(load);
  // The page comes after the OK button was made: Tab still reaches its controls before OK.
  QWidget* last = nullptr;
  for (QWidget* w : page->findChildren<QWidget*>())
    if (w->focusPolicy() & Qt::TabFocus) last = w;
  if (last) QWidget::setTabOrder(last, Command4_);
}

void frmOption::LoadHidden() {
  refreshFromLive();
  hide();
}

void frmOption::refreshFromLive() { loadItems(false); }

void frmOption::SetOptionInfo() { loadItems(true); }

void frmOption::GetOptionInfo() {}

void frmOption::AddComboItem() {
  Combo2_->clear();
  Combo2_->addItems(OptionPages::LabelModeEntries());
  Combo2_->setCurrentIndex(0);
}

// ---- the transfer ---------------------------------------------------------------------------

void frmOption::loadItems(bool withSideEffects) {
  // The handlers write the live settings as each control changes, so read from a copy.
  SettingsRecord loaded = live_;
  for (const Item& item : items_) {
    switch (item.step) {
      case Step::Value:
        try {
          item.load(loaded);
        } catch (const BoardError&) {
          storeAllToLive();
          throw;
        }
        item.store();
        break;
      case Step::Backlight:
        if (withSideEffects) emit backlightRequested();
        break;
      case Step::Preview:
        showDigitColorsInPreview();
        break;
      case Step::Plugin:
        if (withSideEffects) SetPlginHook(loaded);
        break;
    }
  }
}

void frmOption::storeAllToLive() {
  for (const Item& item : items_)
    if (item.step == Step::Value) item.store();
}

void frmOption::addStep(Step step) { items_.push_back({step, {}, {}}); }

void frmOption::bindText(QLineEdit* box, std::function<QString&(SettingsRecord&)> field) {
  connect(box, &QLineEdit::textChanged, this, [this, field](const QString& text) { field(live_) = text; });
  items_.push_back({Step::Value, [box, field](SettingsRecord& r) { box->setText(field(r)); },
                    [this, box, field] { field(live_) = box->text(); }});
}

namespace {
int16_t checkValue(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;  // greyed
    default: return 0;
  }
}
}  // namespace

void frmOption::bindCheck(QCheckBox* box, std::function<int16_t&(SettingsRecord&)> field) {
  connect(box, &QCheckBox::stateChanged, this, [this, box, field](int state) {
    // A greyed value only ever comes from a file; once the user clicks, it is on or off again.
    if (state != Qt::PartiallyChecked) box->setTristate(false);
    field(live_) = checkValue(box);
  });
  items_.push_back({Step::Value,
                    [box, field](SettingsRecord& r) {
                      const int16_t v = field(r);
                      if (v < 0 || v > 2) throw BoardError::of(ErrorNo::InvalidPropertyValue);
                      if (v == 2) box->setTristate(true);
                      box->setCheckState(v == 1 ? Qt::Checked
                                                : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
                    },
                    [this, box, field] { field(live_) = checkValue(box); }});
}

void frmOption::bindOption(QRadioButton* button, std::function<int16_t&(SettingsRecord&)> field) {
  connect(button, &QRadioButton::toggled, this, [this, field](bool on) { field(live_) = OptionValue(on); });
  // Selecting a button deselects the others of its frame. A stored "false" leaves the frame's
  // selection alone, so a group never ends up with nothing selected.
  items_.push_back({Step::Value,
                    [button, field](SettingsRecord& r) {
                      if (OptionSet(field(r))) button->setChecked(true);
                    },
                    [this, button, field] { field(live_) = OptionValue(button->isChecked()); }});
}

void frmOption::bindList(QComboBox* list, std::function<int16_t&(SettingsRecord&)> field) {
  connect(list, &QComboBox::currentIndexChanged, this, [this, field](int index) { field(live_) = int16_t(index); });
  items_.push_back({Step::Value,
                    [list, field](SettingsRecord& r) {
                      const int16_t v = field(r);
                      if (v < -1 || v >= list->count()) throw BoardError::of(ErrorNo::InvalidPropertyValue);
                      list->setCurrentIndex(v);
                    },
                    [this, list, field] { field(live_) = int16_t(list->currentIndex()); }});
}

void frmOption::bindColor(ColorButton* button, std::function<uint32_t&(SettingsRecord&)> field) {
  connect(button, &ColorButton::colorChanged, this, [this, field](uint32_t c) { field(live_) = c; });
  items_.push_back({Step::Value, [button, field](SettingsRecord& r) { button->setColor(field(r)); },
                    [this, button, field] { field(live_) = button->color(); }});
}

// The control that shows a field of the settings table: "Combo4(4)" is the object "Combo4_4".
void frmOption::bindField(const SettingsFields::Field& f) {
  QString name = QString::fromLatin1(f.control);
  name.replace(QLatin1Char('('), QLatin1Char('_')).remove(QLatin1Char(')'));
  QWidget* control = findChild<QWidget*>(name);
  auto need = [&](auto* w) {
    if (!w) qFatal("frmOption: no control %s for the settings field %s", f.control, f.name);
    return w;
  };
  switch (f.kind) {
    case SettingsFields::Kind::Text: bindText(need(qobject_cast<QLineEdit*>(control)), f.text); break;
    case SettingsFields::Kind::Check: bindCheck(need(qobject_cast<QCheckBox*>(control)), f.i16); break;
    case SettingsFields::Kind::Option: bindOption(need(qobject_cast<QRadioButton*>(control)), f.i16); break;
    case SettingsFields::Kind::List: bindList(need(qobject_cast<QComboBox*>(control)), f.i16); break;
    case SettingsFields::Kind::Colour: bindColor(need(qobject_cast<ColorButton*>(control)), f.colour); break;
    default: qFatal("frmOption: the settings field %s is not on the dialog", f.name);
  }
  boundControls_ << QString::fromLatin1(f.control);
}

void frmOption::bindSettings() {
  // The order of the settings transfer, from the settings table. The ticket page's own values
  // (step 13) follow the last step; its page moves them itself.
  const auto& order = OptionTransfer::OrderFields();
  for (size_t i = 0; i < order.size(); ++i) {
    const SettingsFields::Field& f = *order[i];
    if (f.item == 13) break;
    bindField(f);
    const bool lastOfItem = i + 1 == order.size() || order[i + 1]->item != f.item;
    if (lastOfItem && f.item == 6) addStep(Step::Backlight);  // the face follows the pictures
    if (lastOfItem && f.item == 8) addStep(Step::Preview);
  }
  addStep(Step::Plugin);

  // The enabling rules run whenever a value changes, by the user or by a load.
  connect(Check1_, &QCheckBox::stateChanged, this, [this] { Check1_Click(); });
  for (int i = 0; i <= 3; ++i)
    connect(Check3_[size_t(i)], &QCheckBox::stateChanged, this, [this, i] { Check3_Click(i); });
  for (QRadioButton* option : Option3_)
    connect(option, &QRadioButton::toggled, this, [this] { Option3_Click(); });
}

void frmOption::SetPlginHook(const SettingsRecord& loaded) {
  if (loadSeirikenPage_) loadSeirikenPage_(loaded.seiriken);
}

// ---- event handling -------------------------------------------------------------------------

void frmOption::Option1_Click(int index) {
  for (int i = 0; i < kPages; ++i) Frame1_[size_t(i)]->setVisible(i == index);
  Frame1_[size_t(index)]->raise();
}

void frmOption::Option5_Click(int index) {
  for (int i = 0; i < 2; ++i) Frame2_[size_t(i)]->setVisible(i == index);
  Frame2_[size_t(index)]->raise();
}

void frmOption::Command4_Click() {
  emit applied();
  hide();
}

// The dialog is only ever hidden, and it has no cancel: every change stays. Leaving it by the
// title bar's close or Escape is therefore its "OK" too, or the panel would keep the old look
// while the dialog (and the settings file at quit) hold the new one.
void frmOption::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (isVisible()) Command4_Click();
}

void frmOption::reject() {
  if (isVisible()) Command4_Click();
}

QString frmOption::GetPathString(const QString& /*initial: the chooser starts where it likes*/) {
  return KVP4Res::Kv3FolderDlg(this, OptionPages::FolderPrompt);
}

void frmOption::GetBtnColor(ColorButton& button) {
  uint32_t color = button.color();
  if (KVP4Res::Kv3ChooseColor(this, color, live_.CustColors) != 0) button.setColor(color);
}

void frmOption::Command3_Click(int index) {
  const QString folder = GetPathString(QString());
  if (!folder.isEmpty()) Text2_[size_t(index)]->setText(folder);
}

void frmOption::Command10_Click(int index) {
  // The desktop's file manager opens the folder; the text is a path, never a command line.
  // Whether it worked is not reported.
  QDesktopServices::openUrl(QUrl::fromLocalFile(Text2_[size_t(index)]->text()));
}

void frmOption::cmdSelectSound_Click(int index) {
  const QString file = KVP4Res::Kv3FileDlg(this, 0, OptionPages::SoundFilter(), QString(),
                                           OptionPages::SoundTitle);
  if (file.isEmpty()) return;
  txtSelectSound_[size_t(index)]->setText(file);
  emit soundChosen(file);
}

void frmOption::Command6_Click(int index) {
  const QString file = KVP4Res::Kv3FileDlg(this, 0, OptionPages::PanelImageFilter(), QString(),
                                           OptionPages::PanelImageTitle);
  if (!file.isEmpty()) txtSelectPanel_[size_t(index)]->setText(file);
}

void frmOption::Command8_Click(int index) {
  GetBtnColor(*Command8_[size_t(index)]);
  showDigitColorsInPreview();
}

void frmOption::applyLook(const Look& look) {
  // The buttons are the live settings: setting them is what choosing each colour would do.
  Command8_[0]->setColor(look.degitBack);
  Command8_[1]->setColor(look.degitUnlit);
  Command8_[2]->setColor(look.degitLit);
  for (size_t k = 0; k < Command5_.size(); ++k) Command5_[k]->setColor(look.labels[k]);
  Command9_[0]->setColor(look.chimeiBack);
  Command9_[1]->setColor(look.chimeiFore);
  showDigitColorsInPreview();
}

void frmOption::showDigitColorsInPreview() {
  M_Degit1_->setBackColor(Command8_[0]->color());
  M_Degit1_->setBaseForeColor(Command8_[1]->color());
  M_Degit1_->setDegitForeColor(Command8_[2]->color());
}

void frmOption::Check1_Click() { Frame3_->setEnabled(Check1_->checkState() != Qt::Unchecked); }

void frmOption::Check3_Click(int index) {
  const bool on = Check3_[size_t(index)]->checkState() != Qt::Unchecked;
  switch (index) {
    case 0:
      Combo4_[0]->setEnabled(on);
      Check3_[4]->setEnabled(on);
      break;
    case 1: Combo4_[1]->setEnabled(on); break;
    case 2: Combo4_[2]->setEnabled(on); break;
    case 3:
      Combo4_[3]->setEnabled(on);
      Combo4_[4]->setEnabled(on);
      break;
    default: break;
  }
}

void frmOption::Option3_Click() {
  const bool perState = !Option3_[0]->isChecked();
  for (QGroupBox* frame : Frame6_) {
    frame->setEnabled(perState);
    frame->setVisible(perState);
  }
}

