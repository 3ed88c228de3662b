// RideLog: the record of a timetable ride, one line a step, for cutting a video to it and for
// checking a ride afterwards: UTF-8 CSV with a heading, each line written out as it happens so a
// ride cut short keeps everything logged up to then.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>

class RideLog {
public:
  static const char* const kHeading;  // "ride_time,wall_time,position,stop,announcement"

  // Starts the file afresh with its heading. Anything but a regular file (after links) under the
  // name is refused; the message says why, empty on success.
  QString open(const QString& path);
  void close();
  // A recorded ride: each line also names the video frame the step shows in first (a last
  // column "frame"), for a log opened after this.
  void setFrameSource(std::function<int64_t()> frame) { frame_ = std::move(frame); }
  bool isOpen() const { return file_.isOpen(); }
  const QString& path() const { return path_; }

  // One step: the ride clock's time (seconds of the service day), the wall time, the stop now
  // shown (1-based) and its name, and the announcement that played (empty for none). False when
  // the line could not be written (the disk full); the log then stops.
  bool write(int64_t rideMs, const QDateTime& wall, int position, const QString& stop, const QString& announcement);

  // One CSV line of fields: quoted where a field holds a comma, a quote or a line end.
  static QByteArray Line(const QStringList& fields);

private:
  QFile file_;
  QString path_;
  std::function<int64_t()> frame_;
};
