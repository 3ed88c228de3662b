// RecordDialog: "録画...", the console's window for recording a ride of the route the board
// shows to a video: the trip, the file, the frame rate, the zoom, the part of the board and the
// lossless choice, then 開始 with a progress bar and the time left, and 中止. The recording runs
// as a process of its own (the program with --record), so the board and the console stay free
// and a recording that is stopped keeps what it wrote, playable.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class Ride;

class RecordDialog : public QDialog {
  Q_OBJECT
public:
  RecordDialog(Ride& ride, QWidget* parent = nullptr);
  ~RecordDialog() override;

  // The trips of the board's route again (the dialog does it when it opens).
  void loadRoute();
  void setOutput(const QString& path);
  // The arguments the recording is started with, for the choices made now.
  QStringList arguments(bool replace) const;
  // 開始: false with the reason said when it cannot start.
  bool start();
  // 中止.
  void abort();
  bool recording() const { return process_.state() != QProcess::NotRunning; }
  // The program that records (this one, unless a test names another).
  void setProgram(const QString& path) { program_ = path; }
  const QString& lastMessage() const;

signals:
  void finished(bool ok);

protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

private:
  void readProgress();
  void ended(int code, QProcess::ExitStatus status);
  void setRunning(bool running);

  Ride& ride_;
  QString program_;
  QProcess process_;
  QElapsedTimer elapsed_;
  QByteArray pending_;
  bool aborted_ = false;

  QLabel* route_;
  QComboBox* trip_;
  QLineEdit* file_;
  QPushButton* choose_;
  QComboBox* fps_;
  QSpinBox* zoom_;
  QComboBox* part_;
  QCheckBox* lossless_;
  QProgressBar* progress_;
  QLabel* left_;
  QLabel* status_;
  QPushButton* start_;
  QPushButton* abort_;
};
