// Program: the owner of the board. It creates the clock, the ride and the three windows (the
// panel Form1, the console frmCtl, the options dialog frmOption), holds the live settings and
// the tape, and is the one place that knows all of them: drivers give their commands to the
// ride, views follow its signals, the windows emit signals and offer small operations, and the
// wiring between them is written here, once, with the board's start-up and shutdown orders. A
// new way to drive or show the board plugs in here.
#pragma once

#include "settings/mdlIniIo.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <thread>

class BoardDisplay;
class Clock;
class Form1;
class Ride;
class RideLog;
class RecordDialog;
class TimetableDialog;
class TimetableRide;
class KeyRouter;
namespace web {
class Service;
}
namespace record {
class LiveRecorder;
}
class OptionsStore;
class ServerPage;
struct TextOption;
class frmCtl;
class frmOption;
class SeirikenPage;
namespace mdlSeiriken {
struct PlginLoad;
}
class SoundChannels;
class Tape;
struct SettingsRecord;

class Program : public QObject, private mdlIniIo::IniWindows {
  Q_OBJECT
public:
  // The board's time comes from `clock` (a simulated one in tests, to run a ride faster than
  // real time); without one, from the wall clock.
  explicit Program(Clock* clock = nullptr);
  ~Program() override;

  // The panel's Form_Load, as the board does when it is switched on: the model's defaults, the
  // hidden options dialog, the console at the bottom right, the panel at the top left, the
  // settings file; then the panel shows. An installed program's first start writes a first
  // settings file that points at the installed samples (WriteFirstRunSettings) and reads it.
  void Start();

  // The settings file with every window's part (mdlIniIo.LoadIni / SaveIni).
  void LoadIni();
  void SaveIni();

  // What a Yes to the quit question does: the board dark, the sound and speech stopped, the
  // settings saved, every window gone; then `finished`.
  void Shutdown();
  // Ended by a signal (kill, Ctrl+C, a closed terminal): Shutdown with every message on the
  // standard error stream instead of a box nobody may answer; the run's exit code is 1 when a
  // save failed.
  void EndFromOutside(int signalNumber);

  // The options dialog's "OK" (frmOption.SetProp): labels, their numbering and colour, every
  // digit colour, the strip and the backlight face, onto the panel.
  void SetProp();
  // The same without the backlight face: for the settings load, whose own backlight step has
  // just shown the face (and said once what was wrong with its picture).
  void applyPanelLook();

  // The loader's own part of a settings record: the cells' entries and colours and the strip's
  // colours (what a load does before the dialog takes the values).
  void ApplyIniToPanel(const SettingsRecord& record);

  // Whether the board can be heard: the sound device is opened (off the interface thread) and
  // the console's status line says when there is none. Start does this once the board is up.
  void checkSoundOutput();
  static constexpr std::chrono::milliseconds kSoundCheckAfterStart{1000};

  // "キー操作": the key dialog, modal; its keys are saved at once and work from then on.
  void ShowKeys();

  // The board in a browser (/board, /console) on `address`:`port`; false with the reason. The
  // command line's: it stands for the run whatever server.ini says, until the page changes it.
  bool StartServer(const QString& address, quint16 port, QString* why = nullptr);
  web::Service* server() { return server_.get(); }
  // The server as server.ini (the options' page) asks for it: started, restarted on the
  // address, port and view it names, or stopped; the page hears the outcome.
  void ApplyServerSettings();
  // "ペアリングコードを更新": a new code, kept in server.ini; every paired device loses control.
  void RenewPairCode();
  // What the server's page shows: the server's state in words and the addresses to open.
  struct ServerStatus {
    QString text, viewUrl, pairingUrl;
  };
  ServerStatus serverStatus() const;

  // "録画中": the board recorded as it is driven, on the wall clock, until the board ends or
  // ToggleLiveRecording stops it. A file that is there is replaced only when `replace`; the
  // reason it cannot start, empty when it records.
  QString StartLiveRecording(const QString& path, bool replace, int fps = 30);
  record::LiveRecorder* liveRecorder() { return liveRecorder_.get(); }

  Clock& clock() { return *clock_; }
  Ride& ride() { return *ride_; }
  // The ride by the timetable ("時刻表で運行", --ride) and its log.
  TimetableRide& timetableRide() { return *timetable_; }
  RideLog& rideLog() { return *rideLog_; }
  Form1& panel() { return *panel_; }
  frmCtl& console() { return *console_; }
  // The options dialog, built the first time it is needed (most runs never open it).
  frmOption& options();
  // The ticket plug-in's page of the options dialog, built the first time it is needed.
  SeirikenPage& seirikenPage();
  KeyRouter& keys() { return *keys_; }
  Tape& tape() { return *tape_; }
  SoundChannels& sounds() { return *sounds_; }
  OptionsStore& sideSettings() { return *sideSettings_; }
  // The live settings: what the options dialog's controls hold; everyone reads them at the
  // moment of use and the dialog writes them the moment a control changes.
  SettingsRecord& settings() { return live_; }
  // The record that goes to and from the settings file (all zero and empty before it is read).
  SettingsRecord& iniRecord() { return ini_; }

signals:
  // The board has shut down: whoever runs the application's event loop ends it now, with
  // `exitCode` as the run's outcome. The owner does not end it itself, since a program in a
  // process that goes on (a test run, a later host) would leave every later event loop and
  // modal dialog of that process dead.
  void finished(int exitCode);

private:
  // mdlIniIo::IniWindows: the order in which a record's values reach the windows and return.
  IniError applyLoaded(const SettingsRecord& record) override;
  void collect(SettingsRecord& record) override;

  // With no settings file anywhere and the program run from an installation: a first file in
  // the user's configuration folder, with the windows where the start-up put them. A file that
  // exists is never touched.
  void WriteFirstRunSettings();

  void wireRideToPanel();
  void wireConsoleToPanel();
  // The ticket plug-in page, made at start: the plug-in the settings name fills the console's
  // company list. It moves onto the options dialog's page 5 when the dialog is built.
  void wireSeirikenPage();
  void buildOptions();
  void wireTape();
  // The operator's keys in the panel and the console: the key file's choice or the defaults.
  void wireKeys();
  // "設定...": the options dialog, modal, with the panel and console waiting; the strip then
  // redraws with whatever the dialog changed (staying empty while the display is cleared), and
  // the ticket preview draws the current stop with the plug-in now chosen.
  void ShowOptions();
  // "GTFS-JPから取り込む": the import dialog, modal; a route it wrote and was asked to set is
  // then set on the console as the operator would key it in.
  void ShowImport();
  // "時刻表で運行": the timetable ride's window, modeless over the console, made on first use.
  void ShowTimetable();
  // "録画...": the recording window, modeless over the console, made on first use.
  void ShowRecord();
  // "手動運転を録画": asks for the file and starts, or stops the recording that runs.
  void ToggleLiveRecording();
  void SetRouteFromKeypad(const QString& routeNo);
  QString currentChimei() const;
  // The console's status line as the sound device is.
  void showSoundOutput();
  // display.ini now; a failure is said once a run (and each time on the error stream).
  bool saveDisplay();

  // Before everything that reads them and gone after it.
  SettingsRecord live_ = SettingsRecord::DesignDefaults();
  SettingsRecord ini_;
  std::unique_ptr<OptionsStore> sideSettings_;  // before the tape and the windows, which read it
  // Before the windows and gone after them: the console, the tape frame and the ride use both.
  std::unique_ptr<SoundChannels> sounds_;
  std::unique_ptr<Tape> tape_;
  std::unique_ptr<Clock> ownClock_;
  Clock* clock_ = nullptr;
  std::unique_ptr<Ride> ride_;
  std::unique_ptr<RideLog> rideLog_;
  std::unique_ptr<TimetableRide> timetable_;
  std::unique_ptr<Form1> panel_;
  std::unique_ptr<frmOption> options_;
  std::unique_ptr<frmCtl> console_;
  std::unique_ptr<BoardDisplay> display_;  // zoom, full screen and monitor across runs
  TimetableDialog* timetableDialog_ = nullptr;  // owned by the console
  RecordDialog* recordDialog_ = nullptr;        // owned by the console
  SeirikenPage* seirikenPage_ = nullptr;  // on the dialog's page 5 once it is built; ours until then
  // The plug-in load made before the page was built, for the page to show once it is.
  std::unique_ptr<mdlSeiriken::PlginLoad> seirikenShown_;
  std::unique_ptr<KeyRouter> keys_;
  std::unique_ptr<web::Service> server_;
  QString serverProblem_;  // why the server asked for does not listen; empty when it does
  ServerPage* serverPage_ = nullptr;  // in the options dialog, once built
  bool startServer(const QString& address, quint16 port, bool publicView, bool fromSettings, QString* why);
  void showServerStatus();
  // At start: server.ini read, the server started where it is on, and followed from then on.
  void startServerFromSettings();
  // server.ini saved (readable by this user only), or why not on the error stream.
  void saveServerSettings();
  // The pairing code or view token server.ini keeps; where there is none, a new one, kept in
  // server.ini when `keep` (a server of the settings; the command line's writes no file).
  QString storedToken(const TextOption& option, bool keep);
  std::unique_ptr<record::LiveRecorder> liveRecorder_;
  QString keyFileProblem_;  // why the key file was not used; the key dialog tells
  std::thread soundCheck_;  // opening the device can take a sound server a while
  bool shutDown_ = false;
  bool quiet_ = false;            // ended from outside: no boxes
  bool displaySaveTold_ = false;  // a failed display.ini save was shown once
};
