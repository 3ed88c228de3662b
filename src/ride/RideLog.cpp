// RideLog: one CSV line a step of a timetable ride.
#include "ride/RideLog.h"

#include "ride/Timetable.h"

#include <QFileInfo>
#include <QStringList>

const char* const RideLog::kHeading = "ride_time,wall_time,position,stop,announcement";

QString RideLog::open(const QString& path) {
  close();
  const QFileInfo info(path);
  if (info.exists() && !QFileInfo(info.canonicalFilePath()).isFile())
    return QStringLiteral("運行記録「%1」は通常のファイルではありません").arg(path);
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    return QStringLiteral("運行記録「%1」に書き込めません: %2").arg(path, file_.errorString());
  path_ = path;
  const QByteArray head = QByteArray(kHeading) + (frame_ ? ",frame\n" : "\n");
  if (file_.write(head) != head.size()) {
    const QString why = file_.errorString();
    close();
    return QStringLiteral("運行記録「%1」に書き込めません: %2").arg(path, why);
  }
  return QString();
}

void RideLog::close() {
  if (file_.isOpen()) file_.close();
}

QByteArray RideLog::Line(const QStringList& fields) {
  QByteArray out;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    QString f = fields[i];
    if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r'))
      f = u'"' + f.replace(u'"', QStringLiteral("\"\"")) + u'"';
    out += f.toUtf8();
  }
  return out + '\n';
}

bool RideLog::write(int64_t rideMs, const QDateTime& wall, int position, const QString& stop, const QString& announcement) {
  if (!file_.isOpen()) return false;
  const QDateTime w = wall.toOffsetFromUtc(wall.offsetFromUtc());
  QStringList fields{timetable::TimeText(int32_t(rideMs / 1000)), w.toString(Qt::ISODateWithMs),
                     QString::number(position), stop, announcement};
  if (frame_) fields << QString::number(frame_());
  const QByteArray line = Line(fields);
  if (file_.write(line) == line.size()) return true;
  close();
  return false;
}
