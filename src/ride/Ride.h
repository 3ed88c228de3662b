// Ride: the state of the journey and every command the board takes. The console's buttons, the
// keys and foot switches, the tape's linked entries, the GTFS import and every later driver give
// their commands here; the panel, the ticket preview, the accessibility texts and every later
// view follow the signals. A command the board would not take now is refused with the reason,
// whoever sends it, so no driver keeps a copy of a rule. Time comes from one clock: the lamp test
// is a timed state, not a wait.
#pragma once

#include "ride/Backlight.h"
#include "ride/DispData.h"
#include "ride/Journey.h"
#include "route/DataIo.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class Clock;
struct SettingsRecord;

enum class RideCommand {
  Key,           // a keypad key: a digit, "系統" or "区間"
  TakeBack,      // the last digit typed, taken back
  ClearEntry,    // both entry displays emptied
  SetRoute,      // "リセット": the entered route and section
  StepForward,   // "データ送り"
  StepBack,      // "データ戻し"
  DisplayClear,  // "表示消去" on or off
  LateNight,     // "深夜料金" on or off
  Backlight,     // OFF, ON1, ON2
  Company,       // the ticket's company
  TapeNext,      // the tape's "送り"
  TapeBack,      // the tape's "戻し"
  TapeStop,      // the tape's "■"
};

// What became of a command: taken, or refused with the reason a user reads.
struct RideAnswer {
  bool taken = true;
  QString why;
  static RideAnswer yes() { return {}; }
  static RideAnswer no(QString reason) { return {false, std::move(reason)}; }
  explicit operator bool() const { return taken; }
};

// The tape as the ride drives it: the owner connects it to the announcement tape.
struct RideTape {
  std::function<void(const QString& routeFileName)> load;  // a route was set
  std::function<void()> next, back, stop;
  std::function<bool()> usable;  // the tape frame is enabled (a voice, and not cleared)
  std::function<void(bool)> setEnabled;  // display clear turns it off and back on
  // What a driver that announces stop by stop reads and sets: the tape's position (0 before
  // the first entry), its length, an entry's link and text, a silent move to an entry, and
  // whether an announcement is still being spoken.
  std::function<int()> position, count;
  std::function<bool(int)> linked;
  std::function<QString(int)> text;
  std::function<void(int)> seek;
  std::function<bool()> speaking;
};

// Plays a sound on a channel; with `wait` it returns when the sound has ended.
using RideSoundPlayer =
    std::function<void(const QString& path, const QString& channel, bool wait, int pauseMs)>;

class Ride : public QObject {
  Q_OBJECT
public:
  static constexpr int kLampTestMs = 3000;

  Ride(const SettingsRecord& settings, Clock& clock, QObject* parent = nullptr);
  ~Ride() override;

  void setSoundPlayer(RideSoundPlayer play) { play_ = std::move(play); }
  void setTape(RideTape tape) { tape_ = std::move(tape); }
  const RideTape& tape() const { return tape_; }

  // ---- what a driver asks first -------------------------------------------------------------
  // Whether the board would take the command now: what the controls' enabled state shows
  // (a window open over the board holds every control). During the lamp test and a synchronous
  // chime the controls stay as they are, but a command is refused all the same.
  RideAnswer can(RideCommand command) const;
  // The same without the windows' holds: what a control shows while it is covered.
  RideAnswer available(RideCommand command) const;
  // Whether the board takes steps at all now, at whichever stop it stands (a route shown, no
  // window over it): what a driver that steps by itself asks before it sets off, even at the
  // last stop, where its trip then ends.
  RideAnswer canStepAtAll() const;
  // A click's sound of a control that gives no command of its own (the list panel's rows).
  void playClick(const QString& path) { click(path); }

  // ---- the commands -------------------------------------------------------------------------
  RideAnswer pressKey(int key);  // 0..9, Journey::kKeyRoute, Journey::kKeySection
  RideAnswer takeBack();
  RideAnswer clearEntry();
  // "リセット" with the keypad's entry, or with an entry from elsewhere (the list panel).
  RideAnswer setRoute();
  RideAnswer setRoute(const QString& routeNo, const QString& section);
  RideAnswer stepForward();
  RideAnswer stepBack();
  RideAnswer setDisplayCleared(bool cleared);
  RideAnswer setLateNight(bool on);
  RideAnswer setBacklight(int index);
  RideAnswer setCompany(int index);
  RideAnswer tapeNext();
  RideAnswer tapeBack();
  RideAnswer tapeStop();

  // A window that holds the board while it is open (the options dialog, the import, a cell's
  // own dialog, the about box): every command is refused with `reason` until it is released.
  void hold(const QString& reason);
  void release();
  bool held() const { return !holds_.empty(); }

  // The ticket preview's size in pixels; the ticket is drawn anew at the next stop shown.
  void setTicketSize(const QSize& px);
  // The current stop shown again without a step (after the settings changed): the cells, the
  // strip and the ticket, unless the display is cleared.
  void showCurrent();
  // The ticket of the current stop drawn again, the cells and the strip left as they are.
  void redrawTicket();
  // The face and label colour of the backlight state again (after the settings changed).
  void reapplyBacklight();
  // The settings' late-night box (kept in the settings file) without its command's rules.
  void restoreLateNight(bool on);
  // Where the tape stands (the entry last announced, 0 before the first), as the owner's tape
  // reports it after each of its moves.
  void tapeMoved(int position);

  // ---- what the views read ------------------------------------------------------------------
  const DataIo::RouteData& route() const { return route_; }
  DataIo::RouteData& route() { return route_; }
  int position() const { return route_.CurrentIndex + 1; }  // 1-based record shown
  const Journey::Keypad& entry() const { return entry_; }
  bool displayCleared() const { return cleared_; }
  bool lateNight() const { return lateNight_; }
  int backlight() const { return backlight_; }
  int company() const { return company_; }
  const QString& TicketDate() const { return ticketDate_; }
  bool settingRoute() const { return settingRoute_; }
  int tapePosition() const { return tapePosition_; }
  const QString& strip() const { return strip_; }
  const QImage& ticket() const { return ticket_; }
  const Clock& clock() const { return clock_; }
  // The live settings the ride reads at the moment of use (the owner's).
  const SettingsRecord& settings() const { return settings_; }
  // The name of the current record, empty without a route.
  QString currentChimei() const;

signals:
  // What the panel shows.
  void stripChanged(const QString& name);
  void lampTestStarted();
  void zerosShown();
  void cellsChanged(const std::vector<DispDataPlan::CellWrite>& writes);
  void displayClearChanged(bool cleared);
  void builtinFaceRequested(int index);
  void pictureFaceRequested(const QImage& picture);
  void labelColorChanged(const QColor& color);
  // The ticket preview, drawn for the stop shown.
  void ticketChanged(const QImage& ticket);
  // The keypad's two displays.
  void entryChanged(const Journey::Keypad& entry);
  // A route was set: its lamp test is over and its first stop shows.
  void routeSet(const QString& routeNo);
  // The board stepped to the record `position` (1-based).
  void stepped(int position);
  void lateNightChanged(bool on);
  void backlightChanged(int index);
  void companyChanged(int index);
  void tapePositionChanged(int position);
  // Something `can` answers may have changed.
  void commandsChanged();
  // A command was refused (with the reason); a command's own failure has its message here
  // (a route that would not load, a face picture that would not read).
  void refused(RideCommand command, const QString& why);
  void problem(const QString& message, const QString& title);

private:
  RideAnswer refuse(RideCommand command, const QString& why);
  RideAnswer check(RideCommand command);
  RideAnswer stepping() const;
  RideAnswer step(RideCommand command, Journey::Step direction);
  void click(const QString& path);
  void finishRouteSetting();
  void DispData(int n);
  void drawTicket(DispDataPlan::Plan& plan);
  DispDataPlan::Context planContext() const;

  const SettingsRecord& settings_;
  Clock& clock_;
  RideSoundPlayer play_;
  RideTape tape_;

  DataIo::RouteData route_;
  Journey::Keypad entry_;
  bool cleared_ = false;
  bool lateNight_ = false;
  int backlight_ = 0;
  int company_ = -1;
  QString ticketDate_;
  bool settingRoute_ = false;
  uint64_t lampTest_ = 0;
  int busy_ = 0;  // a command is waiting for its synchronous sound
  int tapePosition_ = 0;
  std::vector<QString> holds_;
  QString strip_;
  QImage ticket_;
};
