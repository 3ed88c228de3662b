// BoardDisplay: how big and where the board is shown from one run to the next. At the start it
// brings the panel's and the console's stored places back onto the screens there are now, and
// gives the panel its stored zoom, monitor (by name, the primary one when that one is gone) and
// full screen; at the end it says what to keep. Program owns it; the windows know nothing of it.
#pragma once

#include "settings/DisplaySettings.h"

class Form1;
class QScreen;
class QWidget;

class BoardDisplay {
public:
  BoardDisplay(Form1& panel, QWidget& console) : panel_(panel), console_(console) {}

  // After the settings file has placed the windows, before the panel shows.
  void RestorePlaces(const DisplaySettings& stored);
  // Once the panel shows: full screen, if that is how the board was left.
  void RestoreFullScreen(const DisplaySettings& stored);
  // The panel as it is now, to keep.
  DisplaySettings Current() const;

  // The name a monitor is kept by, and the monitor of a kept name (nullptr when gone).
  static QString KeyOf(QScreen* screen);
  static QScreen* ScreenOf(const QString& key);

private:
  void bringOnScreen(QWidget& window);

  Form1& panel_;
  QWidget& console_;
  // The monitor asked for when it was not there: kept, so the board goes back to it once it is.
  QString missingMonitor_;
  QScreen* fallback_ = nullptr;
};
