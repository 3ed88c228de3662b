// TapePanel: the console's tape frame grpM_Tape with its four buttons. It shows the frame
// state the tape keeps and forwards the clicks; the console places it.
#pragma once

#include <QGroupBox>

class QLabel;
class QPushButton;
class Tape;

class TapePanel : public QGroupBox {
  Q_OBJECT
public:
  explicit TapePanel(Tape& tape, QWidget* parent = nullptr);
  ~TapePanel() override;

  QPushButton* cmdTapeNext() const { return next_; }
  QPushButton* cmdTapeBack() const { return back_; }
  QPushButton* cmdTapeStop() const { return stop_; }
  QPushButton* cmdTapeSet() const { return set_; }

  // Shows the tape's Frame().
  void sync();
  // Which entry "送り" speaks next, and its text: the tape moves on its own buttons and on the
  // linked steps only, so it can stand elsewhere than the stop the panel shows.
  QLabel* position() const { return position_; }

private:
  Tape& tape_;
  QPushButton* next_;
  QPushButton* back_;
  QPushButton* stop_;
  QPushButton* set_;
  QLabel* position_;
  void showPosition();
};
