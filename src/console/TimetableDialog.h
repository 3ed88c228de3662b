// TimetableDialog: "時刻表で運行", the console's window for the ride by the timetable: the
// trip, the clock (the time of day, or simulated at x1 to x60), the delay after a departure,
// 繰り返し and its pause, the ride log, 開始 / 一時停止 / 停止 / 再開, and the next stop with
// its time and the time left. It only shows the driver and forwards the buttons; the board stays
// free while it is open, so the operator can take over at any moment.
#pragma once

#include "ride/TimetableRide.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class Ride;
class RideLog;

class TimetableDialog : public QDialog {
  Q_OBJECT
public:
  TimetableDialog(Ride& ride, TimetableRide& driver, RideLog& log, QWidget* parent = nullptr);

  // The table of the route the board shows, read again (the dialog does it when it opens).
  void loadRoute();
  // Where the ride log goes; empty for none. The chooser sets it too.
  void setLogPath(const QString& path);
  // The labels again from the driver (a timer does it while the dialog shows).
  void refresh();

protected:
  void showEvent(QShowEvent* e) override;

private:
  void startRide();
  TimetableRide::Options chosenOptions() const;

  Ride& ride_;
  TimetableRide& driver_;
  RideLog& log_;
  QString logPath_;
  QTimer tick_;

  QLabel* route_;
  QComboBox* trip_;
  QSpinBox* interval_;
  QRadioButton* realTime_;
  QRadioButton* simulated_;
  QComboBox* speed_;
  QSpinBox* delay_;
  QCheckBox* loop_;
  QCheckBox* sameTrip_;
  QSpinBox* loopPause_;
  QLabel* logLabel_;
  QPushButton* start_;
  QPushButton* pause_;
  QPushButton* stop_;
  QPushButton* resume_;
  QLabel* nextStop_;
  QLabel* nextTime_;
  QLabel* timeLeft_;
  QLabel* clock_;
  QLabel* status_;
};
