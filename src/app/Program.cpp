// Program: the windows' wiring, the start-up and the shutdown.
#include "app/Program.h"

#include "app/BoardDisplay.h"
#include "console/DataIo.h"
#include "console/frmCtl.h"
#include "controls/DegitFace.h"
#include "panel/Form1.h"
#include "panel/mdlK31_000.h"
#include "plugin/SeirikenPage.h"
#include "settings/OptionTransfer.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"
#include "sound/Speech.h"
#include "sound/TapePanel.h"
#include "sound/VoiceDialog.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "support/ApiLib.h"
#include "support/Fonts.h"
#include "support/KVP4Res.h"
#include "support/MessageBoxes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

Program::Program() {
  Fonts::InstallSubstitutions();
  // The platform's windows behind the core's services.
  ApiLib::InstallWidgetMessageBoxes();
  sound::setRealAdjustRunner(&sound::VoiceDialog::Run);
  KVP4Res::SetDigitPreview(&DegitPreviewFace);

  panel_ = std::make_unique<Form1>();
  options_ = std::make_unique<frmOption>();
  console_ = std::make_unique<frmCtl>();
  display_ = std::make_unique<BoardDisplay>(*panel_, *console_);

  wireOptions();
  wireTape();
  wireConsoleToPanel();
}

Program::~Program() {
  mdlM_Tape::setStepHandler({});
  display_.reset();
  console_.reset();
  options_.reset();
  panel_.reset();
}

// ---- wiring ---------------------------------------------------------------------------------

void Program::wireConsoleToPanel() {
  Form1* panel = panel_.get();
  frmCtl* console = console_.get();
  connect(console, &frmCtl::chimeiRequested, panel, &Form1::showChimei);
  connect(console, &frmCtl::lampTestRequested, panel, &Form1::lampTest);
  connect(console, &frmCtl::zerosRequested, panel, &Form1::showZeros);
  connect(console, &frmCtl::cellsRequested, panel,
          [panel](const std::vector<DispDataPlan::CellWrite>& writes) {
            for (const DispDataPlan::CellWrite& w : writes) panel->showCell(w.cell, w.value);
          });
  connect(console, &frmCtl::displayClearChanged, panel, &Form1::setDisplayCleared);
  connect(console, &frmCtl::scrollChanged, panel, &Form1::setScroll);
  connect(console, &frmCtl::builtinFaceRequested, panel, &Form1::showBuiltinFace);
  connect(console, &frmCtl::pictureFaceRequested, panel, &Form1::showPictureFace);
  connect(console, &frmCtl::labelColorRequested, panel, &Form1::setLabelColor);
  connect(console, &frmCtl::panelCaptionRequested, panel, &QWidget::setWindowTitle);
  connect(console, &frmCtl::panelEnabledRequested, panel, &QWidget::setEnabled);
  connect(console, &frmCtl::optionsRequested, this, &Program::ShowOptions);
  connect(console, &frmCtl::quitConfirmed, this, &Program::Shutdown);
  // While a cell's own dialog is open the console waits.
  connect(panel, &Form1::cellDialogOpen, console, [console](bool open) { console->setEnabled(!open); });
}

void Program::wireOptions() {
  frmOption* options = options_.get();
  frmCtl* console = console_.get();

  // Page 5 holds the ticket plug-in page; it fills the console's company list and sizes its
  // preview area.
  seirikenPage_ = new SeirikenPage(options->seirikenPageHost());
  auto* pageLayout = new QVBoxLayout(options->seirikenPageHost());
  pageLayout->setContentsMargins(6, 16, 6, 4);
  pageLayout->addWidget(seirikenPage_);
  SeirikenPage* page = seirikenPage_;
  options->setSeirikenPage(page, [page](const SeirikenInfo& loaded) { page->SetFromSettings(loaded); });
  connect(page, &SeirikenPage::corpListCleared, console, &frmCtl::ClearCorpList);
  connect(page, &SeirikenPage::corpsAdded, console, &frmCtl::AddCorps);
  connect(page, &SeirikenPage::previewSizeChanged, console, &frmCtl::SetSeirikenPrevSize);

  connect(options, &frmOption::backlightRequested, console,
          [console] { console->Option4_Click(console->selectedBacklight()); });
  connect(options, &frmOption::applied, this, &Program::SetProp);
}

void Program::wireTape() {
  frmCtl* console = console_.get();
  console->installTapeFrame(new TapePanel);
  // A linked announcement steps the data as the step buttons do.
  mdlM_Tape::setStepHandler([console](int direction) { console->StepStop(direction); });
}

// ---- start-up and shutdown ------------------------------------------------------------------

void Program::Start() {
  Form1& panel = *panel_;
  frmCtl& console = *console_;
  mdlK31_000::ResetAllDegit(panel);
  mdlK31_000::SetModelDefault(panel, Live().panel.UseSeiriNumAuto, Live().panel.SeiriNumColor);
  options_->LoadHidden();
  console.show();
  console.raise();
  panel.move(0, 0);
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->geometry()
                           : QRect(0, 0, 1024, 768);
  const QSize frame = console.frameGeometry().size();
  console.move(screen.width() - frame.width(), screen.height() - frame.height());
  panel.ShapeRegion();
  panel.update();
  LoadIni();
  // How big and on which monitor the board was shown last, with both windows on a screen that
  // is there now. The settings file has no room for it: it has a small file of its own.
  QString problem;
  const DisplaySettings display = DisplaySettings::Load(&problem);
  if (!problem.isEmpty()) qWarning("K31: 表示の設定を読めません: %s", qPrintable(problem));
  display_->RestorePlaces(display);
  panel.show();
  display_->RestoreFullScreen(display);
  // Kept at every change too, so a board that is switched off hard shows as it was left.
  connect(&panel, &Form1::displayChanged, this, [this] { display_->Current().Save(); });
}

void Program::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  panel_->showChimei(QString());
  panel_->DeleteRgn();
  mdlSndAPI::SndCloseAll();
  mdlM_Tape::ReleaseVoice();
  SaveIni();
  QString problem;
  if (!display_->Current().Save(&problem))
    qWarning("K31: 表示の設定を保存できません: %s", qPrintable(problem));
  options_->hide();
  panel_->hide();
  QCoreApplication::quit();
}

// ---- settings -------------------------------------------------------------------------------

void Program::LoadIni() { mdlIniIo::LoadIni(this); }
void Program::SaveIni() { mdlIniIo::SaveIni(this); }

void Program::ApplyIniToPanel(const SettingsRecord& r) {
  std::array<CellSetting, 50> cells{};
  for (size_t i = 0; i < cells.size(); ++i)
    cells[i] = CellSetting{r.CellInfo[i].Shift, r.CellInfo[i].ZeroMode, r.CellInfo[i].FillZero};
  const DegitColorInfo& c = r.degitColor;
  panel_->applyCellSettings(cells, c.DegitBackColor, c.DegitBaseForeColor, c.DegitForeColor,
                            r.chimei.ChimeiBackColor, r.chimei.ChimeiForeColor);
}

IniError Program::applyLoaded(const SettingsRecord& record) {
  ApplyIniToPanel(record);
  // The dialog's controls stand for the live settings: the file's values go there first, in
  // the dialog's order, and the dialog then shows them and does what loading does on the way.
  OptionTransfer::SetOptionInfo(record, Live());
  Live().CustColors = record.CustColors;
  options_->SetOptionInfo();
  const IniError stopped = OptionTransfer::TakeLastSetError();
  if (!stopped.ok()) return stopped;
  console_->SetCtrlDataInfo();
  panel_->SetFormInfo(record.formPos.PanelLeft, record.formPos.PanelTop);
  SetProp();
  return IniError::none();
}

void Program::collect(SettingsRecord& r) {
  const std::array<CellSetting, 50> cells = panel_->cellSettings();
  for (size_t i = 0; i < cells.size(); ++i)
    r.CellInfo[i] = CellEntry{cells[i].Shift, cells[i].ZeroMode, cells[i].FillZero};
  options_->GetOptionInfo();
  OptionTransfer::GetOptionInfo(Live(), r);
  r.CustColors = Live().CustColors;
  console_->GetCtrlDataInfo();
  panel_->GetFormInfo(r.formPos.PanelLeft, r.formPos.PanelTop);
}

void Program::SetProp() {
  const SettingsRecord& s = Live();
  const int backlight = std::clamp(console_->selectedBacklight(), 0, 2);
  PanelLook look;
  look.labelsVisible = s.panel.UseSeiriNumAuto != 0;
  look.labelMode = s.panel.SeiriNumMode;
  look.labelZeroPad = s.panel.SeiriNumZeroPad;
  look.labelColor = ApiLib::ColorFromBgr(s.panel.SeiriNumColor[size_t(backlight)]);
  look.degitBack = s.degitColor.DegitBackColor;
  look.degitBaseFore = s.degitColor.DegitBaseForeColor;
  look.degitFore = s.degitColor.DegitForeColor;
  look.stripBack = s.chimei.ChimeiBackColor;
  look.stripFore = s.chimei.ChimeiForeColor;
  look.stripFontMode = s.chimei.ChimeiFontMode;
  look.stripBold = s.chimei.ChimeiFontBold == 1;
  panel_->applyLook(look);
  console_->Option4_Click(backlight);
}

// ---- the console's requests -----------------------------------------------------------------

QString Program::currentChimei() const {
  const int r = DataIo::Route().CurrentIndex + 1;
  return DataIo::RouteTable::InRange(r) ? DataIo::Route().table(r).Chimei : QString();
}

void Program::ShowOptions() {
  panel_->setEnabled(false);
  console_->setEnabled(false);
  options_->exec();
  panel_->setEnabled(true);
  console_->setEnabled(true);
  // The strip redraws with whatever the dialog changed.
  panel_->showChimei(QString());
  panel_->showChimei(currentChimei());
}
