// frmOption: the options dialog's event handling, its transfer to and from Live() and the
// application of its settings to the panel. The pages themselves are built in
// frmOptionPages.cpp.
#include "settings/frmOption.h"

#include "app/Windows.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/mdlK31_000.h"
#include "plugin/SeirikenPage.h"
#include "settings/OptionPages.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

OptionValueError::OptionValueError() : std::runtime_error("プロパティの値が不正です。") {}

frmOption::frmOption(QWidget* parent) : QDialog(parent) {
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

  seirikenPage_ = new SeirikenPage(Frame1_[5]);
  auto* pageLayout = new QVBoxLayout(Frame1_[5]);
  pageLayout->setContentsMargins(6, 16, 6, 4);
  pageLayout->addWidget(seirikenPage_);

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
  // The handlers write Live() as each control changes, so read from a copy.
  SettingsRecord loaded = Live();
  for (const Item& item : items_) {
    switch (item.step) {
      case Step::Value:
        try {
          item.load(loaded);
        } catch (const OptionValueError&) {
          storeAllToLive();
          throw;
        }
        item.store();
        break;
      case Step::Backlight:
        if (withSideEffects && Windows::ctl())
          Windows::ctl()->Option4_Click(Windows::ctl()->selectedBacklight());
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
  connect(box, &QLineEdit::textChanged, this, [field](const QString& text) { field(Live()) = text; });
  items_.push_back({Step::Value, [box, field](SettingsRecord& r) { box->setText(field(r)); },
                    [box, field] { field(Live()) = box->text(); }});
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
  connect(box, &QCheckBox::stateChanged, this, [box, field](int state) {
    // A greyed value only ever comes from a file; once the user clicks, it is on or off again.
    if (state != Qt::PartiallyChecked) box->setTristate(false);
    field(Live()) = checkValue(box);
  });
  items_.push_back({Step::Value,
                    [box, field](SettingsRecord& r) {
                      const int16_t v = field(r);
                      if (v < 0 || v > 2) throw OptionValueError();
                      if (v == 2) box->setTristate(true);
                      box->setCheckState(v == 1 ? Qt::Checked
                                                : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
                    },
                    [box, field] { field(Live()) = checkValue(box); }});
}

void frmOption::bindOption(QRadioButton* button, std::function<int16_t&(SettingsRecord&)> field) {
  connect(button, &QRadioButton::toggled, this, [field](bool on) { field(Live()) = OptionValue(on); });
  // Selecting a button deselects the others of its frame. A stored "false" leaves the frame's
  // selection alone, so a group never ends up with nothing selected.
  items_.push_back({Step::Value,
                    [button, field](SettingsRecord& r) {
                      if (OptionSet(field(r))) button->setChecked(true);
                    },
                    [button, field] { field(Live()) = OptionValue(button->isChecked()); }});
}

void frmOption::bindList(QComboBox* list, std::function<int16_t&(SettingsRecord&)> field) {
  connect(list, &QComboBox::currentIndexChanged, this, [field](int index) { field(Live()) = int16_t(index); });
  items_.push_back({Step::Value,
                    [list, field](SettingsRecord& r) {
                      const int16_t v = field(r);
                      if (v < -1 || v >= list->count()) throw OptionValueError();
                      list->setCurrentIndex(v);
                    },
                    [list, field] { field(Live()) = int16_t(list->currentIndex()); }});
}

void frmOption::bindColor(ColorButton* button, std::function<uint32_t&(SettingsRecord&)> field) {
  connect(button, &ColorButton::colorChanged, this, [field](uint32_t c) { field(Live()) = c; });
  items_.push_back({Step::Value, [button, field](SettingsRecord& r) { button->setColor(field(r)); },
                    [button, field] { field(Live()) = button->color(); }});
}

#define LIVE_FIELD(path) [](SettingsRecord& r) -> auto& { return r.path; }

void frmOption::bindSettings() {
  // The order of the settings transfer; the record keeps the same order.
  bindText(Text2_[0], LIVE_FIELD(dataDir.FareDataDir));
  bindText(Text2_[1], LIVE_FIELD(dataDir.TapeDataDir));
  bindCheck(Check1_, LIVE_FIELD(panel.UseSeiriNumAuto));
  bindColor(Command5_[0], LIVE_FIELD(panel.SeiriNumColor[0]));
  bindColor(Command5_[1], LIVE_FIELD(panel.SeiriNumColor[1]));
  bindColor(Command5_[2], LIVE_FIELD(panel.SeiriNumColor[2]));
  bindList(Combo2_, LIVE_FIELD(panel.SeiriNumMode));
  bindCheck(Check2_, LIVE_FIELD(panel.SeiriNumZeroPad));
  bindOption(Option3_[0], LIVE_FIELD(panel.PanelAuto));
  bindOption(Option3_[1], LIVE_FIELD(panel.PanelManual));
  bindOption(Option3_[7], LIVE_FIELD(panel.PanelOffBuiltin));
  bindOption(Option3_[6], LIVE_FIELD(panel.PanelOffUser));
  bindOption(Option3_[3], LIVE_FIELD(panel.PanelOn1Builtin));
  bindOption(Option3_[2], LIVE_FIELD(panel.PanelOn1User));
  bindOption(Option3_[4], LIVE_FIELD(panel.PanelOn2Builtin));
  bindOption(Option3_[5], LIVE_FIELD(panel.PanelOn2User));
  bindText(txtSelectPanel_[0], LIVE_FIELD(panel.UserPanelFile[0]));
  bindText(txtSelectPanel_[1], LIVE_FIELD(panel.UserPanelFile[1]));
  bindText(txtSelectPanel_[2], LIVE_FIELD(panel.UserPanelFile[2]));
  addStep(Step::Backlight);  // the face follows the pictures just loaded
  bindColor(Command8_[0], LIVE_FIELD(degitColor.DegitBackColor));
  bindColor(Command8_[1], LIVE_FIELD(degitColor.DegitBaseForeColor));
  bindColor(Command8_[2], LIVE_FIELD(degitColor.DegitForeColor));
  bindCheck(Check3_[0], LIVE_FIELD(degitColor.ShowStopOrder));
  bindList(Combo4_[0], LIVE_FIELD(degitColor.StopOrderCell));
  bindCheck(Check3_[4], LIVE_FIELD(degitColor.CountFromZero));
  bindCheck(Check3_[1], LIVE_FIELD(degitColor.ShowSeiriNum));
  bindList(Combo4_[1], LIVE_FIELD(degitColor.SeiriNumCell));
  bindCheck(Check3_[2], LIVE_FIELD(degitColor.ShowRouteNum));
  bindList(Combo4_[2], LIVE_FIELD(degitColor.RouteNumCell));
  bindCheck(Check3_[3], LIVE_FIELD(degitColor.ShowDataColumn));
  bindList(Combo4_[4], LIVE_FIELD(degitColor.DataColumnIndex));
  bindList(Combo4_[3], LIVE_FIELD(degitColor.DataColumnCell));
  addStep(Step::Preview);
  bindColor(Command9_[0], LIVE_FIELD(chimei.ChimeiBackColor));
  bindColor(Command9_[1], LIVE_FIELD(chimei.ChimeiForeColor));
  bindList(Combo3_, LIVE_FIELD(chimei.ChimeiFontMode));
  bindCheck(Check4_, LIVE_FIELD(chimei.ChimeiFontBold));
  bindText(txtSelectSound_[0], LIVE_FIELD(sound.RouteSetSound));
  bindText(txtSelectSound_[1], LIVE_FIELD(sound.ResetSound));
  bindOption(Option6_[0], LIVE_FIELD(sound.StepSoundSync));
  bindOption(Option6_[1], LIVE_FIELD(sound.StepSoundAsync));
  bindOption(Option2_[0], LIVE_FIELD(sound.StepSoundAlways));
  bindOption(Option2_[1], LIVE_FIELD(sound.StepSoundByColumn));
  bindText(txtSelectSound_[7], LIVE_FIELD(sound.StepSound));
  bindList(Combo1_, LIVE_FIELD(sound.StepSoundColumn));
  bindText(txtSelectSound_[8], LIVE_FIELD(sound.StepSound1));
  bindText(txtSelectSound_[9], LIVE_FIELD(sound.StepSound2));
  bindText(txtSelectSound_[10], LIVE_FIELD(sound.StepSound3));
  bindOption(Option7_[0], LIVE_FIELD(sound.PreTapeSoundSync));
  bindOption(Option7_[1], LIVE_FIELD(sound.PreTapeSoundAsync));
  bindOption(Option2_[2], LIVE_FIELD(sound.PreTapeSoundAlways));
  bindOption(Option2_[3], LIVE_FIELD(sound.PreTapeSoundByFlag));
  bindText(txtSelectSound_[3], LIVE_FIELD(sound.PreTapeSound));
  bindText(txtSelectSound_[4], LIVE_FIELD(sound.PreTapeSound1));
  bindText(txtSelectSound_[5], LIVE_FIELD(sound.PreTapeSound2));
  bindText(txtSelectSound_[6], LIVE_FIELD(sound.PreTapeSound3));
  // The ticket page's own values follow here; its page moves them itself.
  addStep(Step::Plugin);

  // The enabling rules run whenever a value changes, by the user or by a load.
  connect(Check1_, &QCheckBox::stateChanged, this, [this] { Check1_Click(); });
  for (int i = 0; i <= 3; ++i)
    connect(Check3_[size_t(i)], &QCheckBox::stateChanged, this, [this, i] { Check3_Click(i); });
  for (QRadioButton* option : Option3_)
    connect(option, &QRadioButton::toggled, this, [this] { Option3_Click(); });
}

#undef LIVE_FIELD

void frmOption::SetPlginHook(const SettingsRecord& loaded) {
  seirikenPage_->SetFromSettings(loaded.seiriken);
}

// ---- event handling -------------------------------------------------------------------------

void frmOption::Option1_Click(int index) {
  for (int i = 0; i < 6; ++i) Frame1_[size_t(i)]->setVisible(i == index);
  Frame1_[size_t(index)]->raise();
}

void frmOption::Option5_Click(int index) {
  for (int i = 0; i < 2; ++i) Frame2_[size_t(i)]->setVisible(i == index);
  Frame2_[size_t(index)]->raise();
}

void frmOption::Command4_Click() {
  SetProp();
  hide();
}

void frmOption::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

void frmOption::reject() { hide(); }

QString frmOption::GetPathString(const QString& /*initial: the chooser starts where it likes*/) {
  return KVP4Res::Kv3FolderDlg(this, OptionPages::FolderPrompt);
}

void frmOption::GetBtnColor(ColorButton& button) {
  uint32_t color = button.color();
  if (KVP4Res::Kv3ChooseColor(this, color, Live().CustColors) != 0) button.setColor(color);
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
  if (!file.isEmpty()) txtSelectSound_[size_t(index)]->setText(file);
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

// ---- applying -------------------------------------------------------------------------------

void frmOption::SetProp() {
  const SettingsRecord& s = Live();
  Form1* panel = Windows::form1();
  if (!panel) return;
  for (int i = 1; i <= 50; ++i) panel->lblSeiriNum(i)->setVisible(s.panel.UseSeiriNumAuto != 0);
  mdlK31_000::SeirikenNumSet(s.panel.SeiriNumMode, s.panel.SeiriNumZeroPad);
  frmCtl* console = Windows::ctl();
  const int backlight = console ? std::clamp(console->selectedBacklight(), 0, 2) : 0;
  const QColor labelColor = ApiLib::ColorFromBgr(s.panel.SeiriNumColor[size_t(backlight)]);
  for (int i = 1; i <= 50; ++i) {
    QLabel* l = panel->lblSeiriNum(i);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, labelColor);
    l->setPalette(pal);
  }
  auto colour = [&](M_Degit* cell) {
    cell->setBackColor(s.degitColor.DegitBackColor);
    cell->setBaseForeColor(s.degitColor.DegitBaseForeColor);
    cell->setDegitForeColor(s.degitColor.DegitForeColor);
  };
  for (int i = 1; i <= 50; ++i) colour(panel->Degit(i));
  colour(panel->TimeDegit(0));
  colour(panel->TimeDegit(1));
  ChimeiCtl_A* strip = panel->ChimeiCtl();
  strip->setBackColor(s.chimei.ChimeiBackColor);
  strip->setForeColor(s.chimei.ChimeiForeColor);
  strip->setFontMode(s.chimei.ChimeiFontMode);
  strip->setFontBold(s.chimei.ChimeiFontBold == 1);
  if (console) console->Option4_Click(backlight);
}
