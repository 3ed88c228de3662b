// RecordStart: a ride recorded to a video file from the command line (--record OUT --ride ROUTE
// [--trip ID | --at HH:MM] [--speed N] [--zoom Z] [--fps 30|60] [--part panel|panel+console]
// [--lossless] [--force]), with no display and no sound device: the options and the run.
#pragma once

#include "app/RideStart.h"

#include <QString>
#include <QStringList>

class QApplication;

namespace RecordStart {

struct Request {
  bool on = false;
  QString path;
  int zoom = 1;
  int fps = 30;
  bool withConsole = false;
  bool lossless = false;
  bool force = false;
  // Lines "progress FRAME TOTAL" on the standard output as the recording goes (for the console's
  // 録画 window, which runs the recording as a process of its own).
  bool progress = false;
  // --record-live FILE: the board as the operator drives it, on the wall clock, from the start.
  QString live;
};

// Takes one of the recording's options at arguments[i] (moving i past its value); false when the
// argument is none of them. `error` says what is wrong with one that is.
bool Take(const QString& name, bool hasValue, const QString& value, const QStringList& arguments, qsizetype& i,
          Request& request, QString& error);
// Whether the request holds together with the ride's (a recording needs --ride).
QString Check(const Request& request, const RideStart::Request& ride);
QString Usage();

// The ride log's file beside the video: OUT.mp4 -> OUT.csv.
QString LogPathFor(const QString& video);

// Renders the ride to the file and returns the exit code (0 done, 1 with the reason on stderr).
int Run(const Request& request, RideStart::Request ride);

}  // namespace RecordStart
