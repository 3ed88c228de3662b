// Program: the windows' wiring, the start-up and the shutdown.
#include "app/Program.h"

#include "app/BoardDisplay.h"
#include "route/DataIo.h"
#include "route/RouteFolders.h"
#include "console/GtfsImportDialog.h"
#include "console/KeyDialog.h"
#include "console/RecordDialog.h"
#include "record/LiveRecorder.h"
#include "console/TimetableDialog.h"
#include "input/KeyRouter.h"
#include "console/frmCtl.h"
#include "controls/DegitFace.h"
#include "ride/Ride.h"
#include "ride/RideLog.h"
#include "app/RideStart.h"
#include "ride/TimetableRide.h"
#include "panel/Form1.h"
#include "panel/mdlK31_000.h"
#include "plugin/SeirikenPage.h"
#include "settings/FirstRunSettings.h"
#include "settings/IniCodec.h"
#include "settings/OptionTransfer.h"
#include "settings/OptionsStore.h"
#include "settings/SideOptions.h"
#include "settings/SettingsRecord.h"
#include "settings/ServerPage.h"
#include "settings/frmOption.h"
#include "sound/Mixer.h"
#include "sound/Speech.h"
#include "sound/TapePanel.h"
#include "sound/VoiceDialog.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "support/ApiLib.h"
#include "support/ButtonAccessible.h"
#include "support/NamedAccessible.h"
#include "support/Clock.h"
#include "support/Fonts.h"
#include "support/KVP4Res.h"
#include "support/MessageBoxes.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "web/BoardDescription.h"
#include "web/RideLink.h"
#include "web/WebService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

Program::Program(Clock* clock) {
  Fonts::InstallSubstitutions();
  // The platform's windows behind the core's services.
  ApiLib::InstallWidgetMessageBoxes();
  sound::setRealAdjustRunner(&sound::VoiceDialog::Run);
  KVP4Res::SetDigitPreview(&DegitPreviewFace);
  // Before any window: a screen reader's press or toggle of a button is its click.
  ButtonAccessible::Install();
  NamedAccessible::Install();

  // display.ini, voice.ini and keys.ini: one store, over the settings file's configuration folder.
  sideSettings_ = std::make_unique<OptionsStore>();
  sounds_ = std::make_unique<SoundChannels>();
  tape_ = std::make_unique<Tape>(*sounds_, live_.sound);
  tape_->setVoiceStore(sideSettings_.get());
  if (!clock) {
    ownClock_ = std::make_unique<RealClock>();
    clock = ownClock_.get();
  }
  clock_ = clock;
  ride_ = std::make_unique<Ride>(live_, *clock_);
  rideLog_ = std::make_unique<RideLog>();
  timetable_ = std::make_unique<TimetableRide>(*ride_, *clock_);
  // The server's clients hear every change of the ride and of the timetable's driver.
  web::FollowRide(*ride_, this, [this] {
    if (server_) server_->refresh();
  });
  connect(timetable_.get(), &TimetableRide::changed, this, [this] {
    if (server_) server_->refresh();
  });
  // The server follows its page's settings the moment they change.
  connect(sideSettings_.get(), &OptionsStore::changed, this, [this](const QString& file, const QString& key) {
    if (file != QLatin1String(SideOptions::ServerFile.name) || key.isEmpty() ||
        key == QLatin1String(SideOptions::ServerPairCode.key) || key == QLatin1String(SideOptions::ServerViewToken.key))
      return;
    saveServerSettings();
    ApplyServerSettings();
  });
  SoundChannels* sounds = sounds_.get();
  ride_->setSoundPlayer([this, sounds](const QString& path, const QString& channel, bool wait,
                                       int pauseMs) {
    sounds->SndPlay(path, channel, wait, pauseMs);
    showSoundOutput();
  });
  panel_ = std::make_unique<Form1>();
  panel_->setClock(*clock_);
  console_ = std::make_unique<frmCtl>(*ride_);
  display_ = std::make_unique<BoardDisplay>(*panel_, *console_);

  wireSeirikenPage();
  wireTape();
  wireRideToPanel();
  wireConsoleToPanel();
  wireKeys();
}

Program::~Program() {
  // Its answer is posted to this object, which drops it once gone.
  if (soundCheck_.joinable()) soundCheck_.join();
  liveRecorder_.reset();  // its file closed while the windows it tells are still there
  if (qApp) qApp->removeEventFilter(keys_.get());
  // The server watches the ride and the page shows the server: both go first.
  serverPage_ = nullptr;
  server_.reset();
  keys_.reset();
  display_.reset();
  console_.reset();
  if (!options_) delete seirikenPage_;
  options_.reset();
  panel_.reset();
  timetable_.reset();
  ride_.reset();
}

// ---- wiring ---------------------------------------------------------------------------------

void Program::wireRideToPanel() {
  Form1* panel = panel_.get();
  Ride* ride = ride_.get();
  connect(ride, &Ride::stripChanged, panel, &Form1::showChimei);
  connect(ride, &Ride::lampTestStarted, panel, &Form1::lampTest);
  connect(ride, &Ride::zerosShown, panel, &Form1::showZeros);
  connect(ride, &Ride::cellsChanged, panel,
          [panel](const std::vector<DispDataPlan::CellWrite>& writes) {
            for (const DispDataPlan::CellWrite& w : writes) panel->showCell(w.cell, w.value);
          });
  connect(ride, &Ride::displayClearChanged, panel, &Form1::setDisplayCleared);
  connect(ride, &Ride::builtinFaceRequested, panel, &Form1::showBuiltinFace);
  connect(ride, &Ride::pictureFaceRequested, panel, &Form1::showPictureFace);
  connect(ride, &Ride::labelColorChanged, panel, &Form1::setLabelColor);
}

void Program::wireConsoleToPanel() {
  Form1* panel = panel_.get();
  frmCtl* console = console_.get();
  connect(console, &frmCtl::scrollChanged, panel, &Form1::setScroll);
  connect(console, &frmCtl::panelCaptionRequested, panel, &QWidget::setWindowTitle);
  connect(console, &frmCtl::panelEnabledRequested, this, [this](bool enabled) {
    panel_->setEnabled(enabled);
    if (enabled) ride_->release();
    else ride_->hold(QStringLiteral("ほかの画面を開いています"));
  });
  connect(console, &frmCtl::optionsRequested, this, &Program::ShowOptions);
  connect(console, &frmCtl::importRequested, this, &Program::ShowImport);
  connect(console, &frmCtl::timetableRequested, this, &Program::ShowTimetable);
  connect(console, &frmCtl::recordRequested, this, &Program::ShowRecord);
  connect(console, &frmCtl::liveRecordRequested, this, &Program::ToggleLiveRecording);
  connect(console, &frmCtl::quitConfirmed, this, &Program::Shutdown);
  // Closing the panel asks the console's quit question: the board is one program.
  connect(panel, &Form1::closeRequested, console, &QWidget::close);
  // While a cell's own dialog is open the console waits.
  connect(panel, &Form1::cellDialogOpen, console, [this, console](bool open) {
    console->setEnabled(!open);
    if (open) ride_->hold(QStringLiteral("表示桁の設定を開いています"));
    else ride_->release();
  });
}

void Program::wireSeirikenPage() {
  // The page is built when first needed; until then the board does without it what it would
  // have done. Built here, before the settings file is read, it would start the fixed date as
  // today's.
  live_.seiriken.FixedDate = ApiLib::SlashDateText(ApiLib::Now().date());
}

SeirikenPage& Program::seirikenPage() {
  if (seirikenPage_) return *seirikenPage_;
  frmCtl* console = console_.get();
  seirikenPage_ = new SeirikenPage(live_.seiriken, nullptr, SeirikenPage::StartDate::Live);
  SeirikenPage* page = seirikenPage_;
  connect(page, &SeirikenPage::corpListCleared, console, &frmCtl::ClearCorpList);
  connect(page, &SeirikenPage::corpsAdded, console, &frmCtl::AddCorps);
  connect(page, &SeirikenPage::previewSizeChanged, console, &frmCtl::SetSeirikenPrevSize);
  if (seirikenShown_) page->ShowLoaded(*seirikenShown_);
  return *page;
}

frmOption& Program::options() {
  if (!options_) buildOptions();
  return *options_;
}

void Program::buildOptions() {
  options_ = std::make_unique<frmOption>(live_);
  frmOption* options = options_.get();
  options->setSoundTrial([this](const QString& path) { return sounds_->Audition(path); });
  connect(options, &frmOption::soundChosen, this, [this](const QString& path) { sounds_->Prepare(path); });

  // Page 5 holds the ticket plug-in page; it fills the console's company list and sizes its
  // preview area.
  auto* pageLayout = new QVBoxLayout(options->seirikenPageHost());
  pageLayout->setContentsMargins(6, 4, 6, 4);  // as the other pages' frames
  SeirikenPage* page = &seirikenPage();
  pageLayout->addWidget(page);
  options->setSeirikenPage(page, [page](const SeirikenInfo& loaded) { page->SetFromSettings(loaded); });

  // Page 6, the server's: its controls write server.ini, which the board follows.
  serverPage_ = new ServerPage(*sideSettings_);
  auto* serverLayout = new QVBoxLayout(options->serverPageHost());
  serverLayout->setContentsMargins(6, 4, 6, 4);
  serverLayout->addWidget(serverPage_);
  connect(serverPage_, &ServerPage::renewRequested, this, &Program::RenewPairCode);
  showServerStatus();

  connect(options, &frmOption::backlightRequested, this, [this] { ride_->reapplyBacklight(); });
  connect(options, &frmOption::applied, this, &Program::SetProp);
  // Its controls take the live settings as they stand: a load before it did the rest.
  options->LoadHidden();
}

void Program::wireTape() {
  console_->installTapeFrame(new TapePanel(*tape_));
  Ride* ride = ride_.get();
  Tape* tape = tape_.get();
  // A linked announcement steps the data as the step buttons do, under the same rules.
  connect(tape, &Tape::positionChanged, ride, &Ride::tapeMoved);
  connect(tape, &Tape::frameChanged, this, [this] { showSoundOutput(); });
  connect(tape, &Tape::stepRequested, ride, [ride](int direction) {
    if (direction == 0) ride->stepBack();
    else ride->stepForward();
  });
  RideTape link;
  const SettingsRecord& live = live_;
  link.load = [tape, &live](const QString& routeFileName) {
    // From where the route's fares came: the user's own folder, or the samples after it.
    const RouteFolders::Pair folders = RouteFolders::ForRoute(live.dataDir, routeFileName);
    tape->LoadTape(DataIo::FolderPrefix(folders.tape), routeFileName);
  };
  link.next = [tape] { tape->cmdTapeNext_Click(); };
  link.back = [tape] { tape->cmdTapeBack_Click(); };
  link.stop = [tape] { tape->TapeStop(); };
  link.usable = [tape] { return tape->Frame().enabled && tape->Frame().buttonsEnabled; };
  link.setEnabled = [tape](bool on) { tape->SetFrameEnabled(on); };
  link.position = [tape] { return int(tape->TapePos()); };
  link.count = [tape] { return int(tape->TapeCount()); };
  link.linked = [tape](int pos) { return tape->TapeLinkFlag(pos) == 1; };
  link.text = [tape](int pos) { return pos >= 1 && pos <= tape->TapeCount() ? tape->TapeData()[pos - 1].Text : QString(); };
  link.seek = [tape](int pos) { tape->TapeSeek(pos); };
  link.speaking = [tape] { return tape->Speaking(); };
  ride->setTape(std::move(link));
}

void Program::wireKeys() {
  frmCtl* console = console_.get();
  keys_ = std::make_unique<KeyRouter>();
  // A missing key file is the defaults, silently; what of a file did not read is the defaults
  // too, said on the error stream and in the key dialog (no box at every start).
  const KeyFileLoad loaded = LoadKeys(*sideSettings_);
  keyFileProblem_ = loaded.problem;
  if (!loaded.problem.isEmpty()) std::fprintf(stderr, "K31: %s\n", qPrintable(loaded.problem));
  keys_->setMap(loaded.map);
  keys_->addWindow(panel_.get());
  keys_->addWindow(console);
  // The lamp test holds the board against keys as against clicks.
  keys_->setBusy([this] { return ride_->settingRoute(); });
  keys_->setHandler([console](KeyAction action) { console->DoKeyAction(action); });
  console->ShowKeys(loaded.map);
  connect(console, &frmCtl::keysRequested, this, &Program::ShowKeys);
  // On the application, so a key works whichever of the two windows is active.
  qApp->installEventFilter(keys_.get());
}

void Program::ShowKeys() {
  KeyMap map = keys_->map();
  if (!KeyDialog::Run(console_.get(), map, keyFileProblem_)) return;
  keys_->setMap(map);
  console_->ShowKeys(map);
  // What the user wrote in a file that did not read whole is theirs: replaced only on their word,
  // and then kept aside beside it.
  OptionsStore& store = *sideSettings_;
  if (store.unread(SideOptions::KeysFile) &&
      ApiLib::MsgBox(QStringLiteral("キー設定ファイル %1 には読めなかったところがあります。\r\n"
                                    "いまのキー操作で置き換えますか？\r\n\r\n"
                                    "「はい」: 元のファイルを「%2.broken-日付」として同じフォルダーに残して保存します。\r\n"
                                    "「いいえ」: ファイルはそのままで、いまのキー操作は終了するまで使えます。")
                         .arg(QDir::toNativeSeparators(store.pathOf(SideOptions::KeysFile)),
                              QString::fromLatin1(SideOptions::KeysFile.name)),
                     ApiLib::MsgButtons::YesNo, ApiLib::MsgIcon::Question, QStringLiteral("キー操作"),
                     console_.get()) != ApiLib::MsgResult::Yes)
    return;
  const std::optional<Problem> failed = SaveKeys(store, map);
  if (!failed) {
    keyFileProblem_.clear();
    return;
  }
  const QString why = failed->what;
  keyFileProblem_ = QStringLiteral("キー操作を保存できませんでした（%1）。").arg(why);
  ApiLib::MsgBox(QStringLiteral("キー操作を保存できませんでした。\r\n") + why +
                     QStringLiteral("\r\nこの設定は終了するまで使えます。"),
                 ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Exclamation, QStringLiteral("キー操作"),
                 console_.get());
}

// ---- start-up and shutdown ------------------------------------------------------------------

void Program::Start() {
  Form1& panel = *panel_;
  frmCtl& console = *console_;
  mdlK31_000::ResetAllDegit(panel);
  mdlK31_000::SetModelDefault(panel, live_.panel.UseSeiriNumAuto, live_.panel.SeiriNumColor);
  if (options_) options_->LoadHidden();
  console.show();
  console.raise();
  tape_->InitVoice();
  panel.move(0, 0);
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->geometry()
                           : QRect(0, 0, 1024, 768);
  const QSize frame = console.frameGeometry().size();
  console.move(screen.width() - frame.width(), screen.height() - frame.height());
  panel.ShapeRegion();
  panel.update();
  WriteFirstRunSettings();
  LoadIni();
  // How big and on which monitor the board was shown last, with both windows on a screen that
  // is there now. The settings file has no room for it: it has a small file of its own.
  // Read anew at every start, each after the leftovers of killed saves are gone (keys.ini was
  // read with the keys). What does not read is the defaults; a save keeps the file aside first.
  for (const OptionsFile* file : {&SideOptions::DisplayFile, &SideOptions::VoiceFile}) {
    const Problems& problems = sideSettings_->load(*file);
    if (!problems.empty())
      std::fprintf(stderr, "K31: %s を読めないところは既定の値を使います。\n%s\n", file->name,
                   qPrintable(problems.text(10)));
  }
  const DisplaySettings display = DisplaySettings::From(*sideSettings_);
  display_->RestorePlaces(display);
  startServerFromSettings();
  panel.show();
  display_->RestoreFullScreen(display);
  QTimer::singleShot(kSoundCheckAfterStart, this, [this] { checkSoundOutput(); });
  // Kept at every change too, so a board that is switched off hard shows as it was left.
  connect(&panel, &Form1::displayChanged, this, [this] { saveDisplay(); });
}

void Program::checkSoundOutput() {
  if (soundCheck_.joinable()) return;  // one is on its way
  soundCheck_ = std::thread([this] {
    sound::BlockProcessSignals();
    sound::EnsureAudio();
    sound::EndAudioThread();
    QMetaObject::invokeMethod(this, [this] {
      if (soundCheck_.joinable()) soundCheck_.join();
      showSoundOutput();
    }, Qt::QueuedConnection);
  });
}

void Program::showSoundOutput() {
  // The board runs on without a device (every sound takes its time, unheard): the operator
  // should know why nothing sounds.
  console_->showStatus(sound::NoAudioDevice()
                           ? QStringLiteral("音声出力装置なし：放送もチャイムも聞こえません")
                           : QString());
}

bool Program::saveDisplay() {
  const std::optional<Problem> failed = display_->Current().Save(*sideSettings_);
  if (!failed) return true;
  std::fprintf(stderr, "K31: 表示の設定を保存できません: %s\n", qPrintable(failed->what));
  // Once a run: a zoom that cannot be kept is no reason to stop the operator at every change.
  if (!displaySaveTold_ && !quiet_) {
    displaySaveTold_ = true;
    ApiLib::MsgBox(QStringLiteral("表示の設定（ズーム、全画面、モニター）を保存できませんでした。\r\n") +
                       failed->what + QStringLiteral("\r\nこの設定は終了するまで使えます。"),
                   ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Exclamation, QString(), console_.get());
  }
  return false;
}

void Program::WriteFirstRunSettings() {
  if (!mdlIniIo::LoadPath().isEmpty()) return;
  const std::optional<FirstRunSettings::Samples> samples = FirstRunSettings::InstalledSamples();
  if (!samples) return;
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->geometry()
                           : QRect(0, 0, 1024, 768);
  SettingsRecord r = FirstRunSettings::Build(*samples, screen);
  // The user's own route folder is there from the start, so the options can open it and a
  // route copied by hand has its place; the import would make it too.
  if (!samples->userDir.isEmpty()) QDir().mkpath(samples->userDir);
  r.ctl.CtlLeft = ApiLib::PxToTwips(console_->x());
  r.ctl.CtlTop = ApiLib::PxToTwips(console_->y());
  r.formPos.PanelLeft = ApiLib::PxToTwips(panel_->x());
  r.formPos.PanelTop = ApiLib::PxToTwips(panel_->y());
  const QString dir = mdlIniIo::ConfigDir();
  // Nowhere to write: the board starts with its bare defaults, and the save at quit says why.
  if (dir.isEmpty() || !QDir().mkpath(dir)) return;
  mdlIniIo::fileWriter().writeWhole(mdlIniIo::ConfigIniPath(), IniCodec::encode(r));
}

void Program::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // A recording of the board ends with it, its file closed whole.
  if (liveRecorder_) liveRecorder_->stop();
  panel_->showChimei(QString());
  panel_->DeleteRgn();
  sounds_->SndCloseAll();
  tape_->ReleaseVoice();
  const bool saved = mdlIniIo::SaveIni(ini_, this).ok();
  if (!saved && quiet_) std::fprintf(stderr, "K31: %s\n", qPrintable(mdlIniIo::LastSaveProblem()));
  const bool displaySaved = saveDisplay();
  if (options_) options_->hide();
  panel_->hide();
  console_->hide();
  // Ended from outside, a save that failed is the run's outcome: whoever sent the signal sees it.
  emit finished(quiet_ && !(saved && displaySaved) ? 1 : 0);
}

void Program::EndFromOutside(int signalNumber) {
  if (shutDown_) return;
  // Nobody may be there to answer a box (a closed terminal, systemctl stop): what the end would
  // ask or say goes to the standard error stream, and nothing holds the end up.
  std::fprintf(stderr, "K31: シグナル %d を受けたため終了します。\n", signalNumber);
  static ApiLib::MessageBoxService toStandardError;
  ApiLib::MessageBoxService* previous = &ApiLib::messageBoxService();
  ApiLib::setMessageBoxService(&toStandardError);
  quiet_ = true;
  Shutdown();
  ApiLib::setMessageBoxService(previous);
}

// ---- settings -------------------------------------------------------------------------------

void Program::LoadIni() { mdlIniIo::LoadIni(ini_, this); }
void Program::SaveIni() { mdlIniIo::SaveIni(ini_, this); }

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
  OptionTransfer::SetOptionInfo(record, live_);
  live_.CustColors = record.CustColors;
  if (options_) {
    options_->SetOptionInfo();
  } else {
    // What the dialog's load does beside showing the values: the backlight switch with the
    // panel pictures just loaded, then the ticket plug-in the settings name.
    ride_->reapplyBacklight();
    const SeirikenInfo seiriken = live_.seiriken;
    if (seirikenPage_) {
      seirikenPage_->SetFromSettings(seiriken);
    } else {
      mdlSeiriken::PlginLoad load = SeirikenPage::LoadWithoutPage(live_.seiriken, seiriken);
      if (load.code != 0) {
        // As the page's signals would have told the console.
        console_->SetSeirikenPrevSize(load.previewTwips);
        if (load.addCorps) console_->AddCorps(load.corps);
        seirikenShown_ = std::make_unique<mdlSeiriken::PlginLoad>(std::move(load));
      }
    }
  }
  const IniError stopped = OptionTransfer::TakeLastSetError();
  if (!stopped.ok()) return stopped;
  console_->SetCtrlDataInfo(record.ctl);
  panel_->SetFormInfo(record.formPos.PanelLeft, record.formPos.PanelTop);
  applyPanelLook();
  return IniError::none();
}

void Program::collect(SettingsRecord& r) {
  const std::array<CellSetting, 50> cells = panel_->cellSettings();
  for (size_t i = 0; i < cells.size(); ++i)
    r.CellInfo[i] = CellEntry{cells[i].Shift, cells[i].ZeroMode, cells[i].FillZero};
  if (options_) options_->GetOptionInfo();
  OptionTransfer::GetOptionInfo(live_, r);
  r.CustColors = live_.CustColors;
  console_->GetCtrlDataInfo(r.ctl);
  panel_->GetFormInfo(r.formPos.PanelLeft, r.formPos.PanelTop);
}

void Program::SetProp() {
  applyPanelLook();
  ride_->reapplyBacklight();
}

void Program::applyPanelLook() {
  const SettingsRecord& s = live_;
  const int backlight = std::clamp(ride_->backlight(), 0, 2);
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
  // The web views hear the new colours too.
  if (server_) server_->refresh();
}

// ---- the console's requests -----------------------------------------------------------------

QString Program::currentChimei() const { return ride_->currentChimei(); }

void Program::ShowOptions() {
  // The lamp test holds the board against every click, this one too.
  if (ride_->settingRoute()) return;
  ride_->hold(QStringLiteral("設定画面を開いています"));
  panel_->setEnabled(false);
  console_->setEnabled(false);
  options().exec();
  panel_->setEnabled(true);
  console_->setEnabled(true);
  ride_->release();
  // The strip redraws with whatever the dialog changed; while the display is cleared it stays
  // empty, and turning the display back on shows the stop again.
  panel_->showChimei(QString());
  if (!ride_->displayCleared()) panel_->showChimei(currentChimei());
  // A plug-in just chosen (or its settings) shows on the ticket of the current stop at once.
  ride_->redrawTicket();
}

void Program::ShowTimetable() {
  if (!timetableDialog_) {
    timetableDialog_ = new TimetableDialog(*ride_, *timetable_, *rideLog_, console_.get());
    timetableDialog_->setWindowFlag(Qt::Tool);
  }
  timetableDialog_->show();
  timetableDialog_->raise();
  timetableDialog_->activateWindow();
}

void Program::ShowRecord() {
  if (!recordDialog_) {
    recordDialog_ = new RecordDialog(*ride_, console_.get());
    recordDialog_->setWindowFlag(Qt::Tool);
  }
  recordDialog_->show();
  recordDialog_->raise();
  recordDialog_->activateWindow();
}

QString Program::StartLiveRecording(const QString& path, bool replace, int fps) {
  const QFileInfo info(path);
  if ((info.exists() || info.isSymLink()) && !replace)
    return QStringLiteral("「%1」はもうあります。置き換えるときは --force を付けてください。").arg(path);
  if (info.exists() && !QFileInfo(info.canonicalFilePath()).isFile())
    return QStringLiteral("「%1」は通常のファイルではないので置き換えません。").arg(path);
  if (!liveRecorder_) {
    liveRecorder_ = std::make_unique<record::LiveRecorder>();
    record::LiveRecorder* recorder = liveRecorder_.get();
    connect(recorder, &record::LiveRecorder::stateChanged, this, [this, recorder](bool on, const QString& why) {
      console_->setWindowTitle(on ? QStringLiteral("集中操作盤 - 録画中") : QStringLiteral("集中操作盤"));
      if (!why.isEmpty()) ApiLib::MsgBox(why, ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Exclamation, QString(), console_.get());
      const int64_t dropped = recorder->dropped();
      if (!on && dropped > 0)
        std::fprintf(stderr, "K31: %s\n",
                     QStringLiteral("録画: 書き出しが追いつかず、%1 こまを落としました (前のこまを長く映しています)。")
                         .arg(dropped).toLocal8Bit().constData());
    });
    // Said where the operator looks while driving, without a box that would hold the board.
    connect(recorder, &record::LiveRecorder::fallingBehind, this, [this](int64_t dropped) {
      console_->setWindowTitle(QStringLiteral("集中操作盤 - 録画中 (書き出しが追いつかず %1 こま落としました)").arg(dropped));
    });
  }
  return liveRecorder_->start(path, {panel_.get()}, fps);
}

void Program::ToggleLiveRecording() {
  if (liveRecorder_ && liveRecorder_->recording()) {
    if (liveRecorder_->stop().isEmpty() && liveRecorder_->dropped() > 0)
      ApiLib::MsgBox(QStringLiteral("録画を閉じました。書き出しが追いつかず、%1 こまを落としました (前のこまを長く映しています)。")
                         .arg(liveRecorder_->dropped()),
                     ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Information, QString(), console_.get());
    return;
  }
  const QString path = QFileDialog::getSaveFileName(console_.get(), QStringLiteral("手動運転の録画の書き出し先"),
                                                    QDir::home().filePath(QStringLiteral("録画.mp4")),
                                                    QStringLiteral("動画 (*.mp4 *.mkv)"));
  if (path.isEmpty()) return;
  // The file dialog has asked about a file that is there.
  if (const QString why = StartLiveRecording(path, true); !why.isEmpty())
    ApiLib::MsgBox(why, ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Exclamation, QString(), console_.get());
}

void Program::ShowImport() {
  if (ride_->settingRoute()) return;
  ride_->hold(QStringLiteral("GTFS-JPの取り込みを開いています"));
  GtfsImportDialog dialog(live_.dataDir, console_.get());
  dialog.exec();
  ride_->release();
  if (!dialog.routeToSet().isEmpty()) SetRouteFromKeypad(dialog.routeToSet());
}

void Program::SetRouteFromKeypad(const QString& routeNo) {
  // Keyed in as the operator would, under the same rules: with the display cleared the board
  // takes no route, and the operator is told why instead of the board lighting up.
  Ride& r = *ride_;
  if (const RideAnswer can = r.can(RideCommand::SetRoute); !can) {
    ApiLib::MsgBox(QStringLiteral("系統 %1 を設定できません（%2）。").arg(routeNo, can.why),
                   ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Exclamation, QString(), console_.get());
    return;
  }
  r.pressKey(Journey::kKeyRoute);
  for (QChar d : routeNo) r.pressKey(d.digitValue());
  r.pressKey(Journey::kKeySection);
  r.pressKey(1);
  r.setRoute();  // リセット; a route that would not load says so itself
}

// ---- the board in a browser -----------------------------------------------------------------

void Program::saveServerSettings() {
  const OptionsFile& file = SideOptions::ServerFile;
  if (const std::optional<Problem> failed = sideSettings_->save(file)) {
    std::fprintf(stderr, "K31: %s を保存できません: %s\n", file.name, qPrintable(failed->what));
    return;
  }
  // The pairing code in it drives the board: for this user's eyes only.
  QFile::setPermissions(sideSettings_->pathOf(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool Program::StartServer(const QString& address, quint16 port, QString* why) {
  return startServer(address, port, false, false, why);
}

QString Program::storedToken(const TextOption& option, bool keep) {
  QString token = sideSettings_->value(option);
  if (token.size() < 16 && !keep) return web::NewToken();
  if (token.size() < 16) {
    token = web::NewToken();
    sideSettings_->set(option, token);
    saveServerSettings();
  }
  return token;
}

bool Program::startServer(const QString& address, quint16 port, bool publicView, bool fromSettings, QString* why) {
  Form1* panel = panel_.get();
  Ride* ride = ride_.get();
  // What the panel shows, read from the panel itself: the cells after their own shift, zero
  // and fill rules, and the strip's name unless the display is dark.
  TimetableRide* driver = timetable_.get();
  auto state = [panel, ride, driver] {
    QStringList cells;
    for (int i = 1; i <= 50; ++i) cells << panel->Degit(i)->shownText();
    web::BoardState s =
        web::StateOf(*ride, cells, ride->displayCleared() ? QString() : ride->strip(), ride->settingRoute());
    const M_Degit& d = *panel->Degit(1);
    const ChimeiCtl_A& c = *panel->ChimeiCtl();
    s.look = web::LookColours(d.BackColor(), d.BaseForeColor(), d.DegitForeColor(), c.BackColor(), c.ForeColor());
    const QLabel& label = *panel->lblSeiriNum(1);
    s.look.insert(QStringLiteral("label"), label.palette().color(QPalette::WindowText).name());
    s.look.insert(QStringLiteral("labelFont"),
                  QJsonObject{{QStringLiteral("family"), label.font().family()},
                              {QStringLiteral("px"), label.font().pixelSize() / panel->scale()},
                              {QStringLiteral("bold"), label.font().bold()}});
    for (int i = 1; i <= 50; ++i)
      s.labels << (panel->lblSeiriNum(i)->isHidden() ? QString() : panel->lblSeiriNum(i)->text());
    s.dots = web::StripDots(c.strip());
    s.roll = web::StripRoll(c.strip(), c.msSinceFrame(), ChimeiCtl_A::DotsPerStep(c.Speed()));
    s.face = QString::number(panel->picture().cacheKey());
    RideStart::DescribeRemote(*driver, *ride, s);
    return s;
  };
  server_.reset();
  web::ServiceHost host;
  host.state = state;
  host.board = web::DescribeBoard(live_);
  host.face = [panel](double zoom) {
    int builtin = -1;
    for (int i = 0; i <= 2; ++i)
      if (panel->builtinFace(i).cacheKey() == panel->picture().cacheKey()) builtin = i;
    return web::FaceAtZoom(builtin, panel->picture().toImage(), zoom);
  };
  host.run = [driver, ride](const web::Command& c) {
    return c.trip != web::TripCommand::None ? RideStart::Remote(*driver, *ride, c.trip) : web::Run(*ride, c);
  };
  QString reason;
  server_ = web::OpenService(host, &reason);
  if (!server_) {
    serverProblem_ = reason;
    if (why) *why = reason;
    showServerStatus();
    return false;
  }
  web::ServiceOptions options;
  options.address = address;
  options.port = port;
  options.publicView = publicView;
  // A phone paired before the board started again stays paired.
  options.pairCode = storedToken(SideOptions::ServerPairCode, fromSettings);
  options.viewToken = storedToken(SideOptions::ServerViewToken, fromSettings);
  const bool started = server_->start(options, &reason);
  if (!started) server_.reset();
  serverProblem_ = started ? QString() : reason;
  if (why) *why = reason;
  showServerStatus();
  return started;
}

void Program::startServerFromSettings() {
  const Problems& problems = sideSettings_->load(SideOptions::ServerFile);
  if (!problems.empty())
    std::fprintf(stderr, "K31: %s を読めないところは既定の値を使います。\n%s\n", SideOptions::ServerFile.name,
                 qPrintable(problems.text(10)));
  if (sideSettings_->value(SideOptions::ServerOn)) ApplyServerSettings();
}

void Program::ApplyServerSettings() {
  const OptionsStore& store = *sideSettings_;
  if (!store.value(SideOptions::ServerOn)) {
    server_.reset();
    serverProblem_.clear();
    showServerStatus();
    return;
  }
  const bool network = store.value(SideOptions::ServerNetwork);
  startServer(network ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1"),
              quint16(store.value(SideOptions::ServerPort)), network && store.value(SideOptions::ServerPublicView),
              true, nullptr);
}

void Program::RenewPairCode() {
  const QString code = web::NewToken();
  sideSettings_->set(SideOptions::ServerPairCode, code);
  saveServerSettings();
  if (server_) server_->renewPairCode(code);
  showServerStatus();
}

Program::ServerStatus Program::serverStatus() const {
  ServerStatus s;
  if (!server_) {
    s.text = serverProblem_.isEmpty() ? QStringLiteral("止まっています。")
                                      : QStringLiteral("待ち受けできません: ") + serverProblem_;
    return s;
  }
  const bool network = server_->onNetwork();
  const QString host = network ? server_->networkHost() : server_->address();
  s.text = network ? QStringLiteral("ネットワーク上の機器から開けます（ポート %1）。").arg(server_->port())
                   : QStringLiteral("この機械からだけ開けます（%1:%2）。").arg(host).arg(server_->port());
  s.viewUrl = server_->viewUrl(host);
  s.pairingUrl = server_->pairingUrl(host);
  return s;
}

void Program::showServerStatus() {
  if (!serverPage_) return;
  const ServerStatus s = serverStatus();
  serverPage_->showStatus(s.text, s.viewUrl, s.pairingUrl);
}
