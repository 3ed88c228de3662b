// GtfsRoute: the imported route into the board's own file formats.
#include "route/GtfsRoute.h"

#include "sound/TapeFile.h"
#include "support/RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace GtfsRoute {

namespace {

QString folderPath(const QString& folder) {
  QString d = folder;
  while (d.endsWith(QLatin1Char('\\'))) d.chop(1);
  return d.isEmpty() ? QStringLiteral(".") : d;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  const int err = ApiLib::WriteWholeFile(path, bytes);
  return err == 0 ? QString() : QStringLiteral("%1 に書き込めません: %2").arg(path, ApiLib::SystemErrorText(err));
}

}  // namespace

std::vector<DataIo::StopRecord> FareRecords(const gtfs::ImportResult& result) {
  std::vector<DataIo::StopRecord> records;
  for (const gtfs::RouteStop& s : result.records) {
    DataIo::StopRecord r;
    r.Chimei = s.Chimei;
    r.SeiriNum = s.SeiriNum;
    for (int k = 1; k <= gtfs::kMaxTickets; ++k) r.Col[size_t(k)] = s.Fare[size_t(k)];
    records.push_back(r);
  }
  return records;
}

bool ValidRouteNo(const QString& routeNo) {
  if (routeNo.isEmpty() || routeNo.size() > 5) return false;
  return std::all_of(routeNo.begin(), routeNo.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString FareFilePath(const QString& fareDir, const QString& routeNo) {
  return QDir(folderPath(fareDir)).filePath(DataIo::RouteFileName(routeNo) + QStringLiteral(".hy3"));
}

QString TimesFilePath(const QString& fareDir, const QString& routeNo) {
  return QDir(folderPath(fareDir)).filePath(DataIo::RouteFileName(routeNo) + QStringLiteral(".times.csv"));
}

QString SourceFilePath(const QString& fareDir, const QString& routeNo) {
  return QDir(folderPath(fareDir)).filePath(DataIo::RouteFileName(routeNo) + QStringLiteral(".source.txt"));
}

QStringList ExistingRouteFiles(const QString& fareDir, const QString& tapeDir, const QString& routeNo) {
  QStringList there;
  for (const QString& path : {FareFilePath(fareDir, routeNo), TapeFilePath(tapeDir, routeNo)})
    if (QFileInfo::exists(path)) there << path;
  return there;
}

QString SourceRecord(const gtfs::Feed& feed, const gtfs::ImportResult& result, const Origin& origin) {
  QStringList parts{QStringLiteral("フィード %1").arg(origin.feedPath.isEmpty() ? feed.description : origin.feedPath)};
  QStringList agencies;
  for (const gtfs::Agency& a : feed.agencies)
    if (!a.name.isEmpty()) agencies << a.name;
  if (!agencies.isEmpty()) parts << QStringLiteral("事業者 %1").arg(agencies.join(QStringLiteral("、")));
  if (feed.info.present) {
    QString info = QStringLiteral("feed_info 版 %1").arg(feed.info.version.isEmpty() ? QStringLiteral("(なし)") : feed.info.version);
    if (feed.info.start.isValid() || feed.info.end.isValid())
      info += QStringLiteral(" 期間 %1～%2").arg(feed.info.start.toString(Qt::ISODate), feed.info.end.toString(Qt::ISODate));
    parts << info;
  }
  const QFileInfo file(origin.feedPath);
  if (file.isFile()) {
    parts << QStringLiteral("ファイル %1 %2 バイト")
                 .arg(file.lastModified().toUTC().toString(Qt::ISODate), QString::number(file.size()));
  } else if (file.isDir()) {
    qint64 bytes = 0;
    QDateTime newest;
    for (const QFileInfo& f : QDir(origin.feedPath).entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
      bytes += f.size();
      if (!newest.isValid() || f.lastModified() > newest) newest = f.lastModified();
    }
    parts << QStringLiteral("フォルダー %1 %2 バイト").arg(newest.toUTC().toString(Qt::ISODate), QString::number(bytes));
  }
  if (result.trip >= 0) {
    const gtfs::Trip& trip = feed.trips[size_t(result.trip)];
    parts << QStringLiteral("便 %1 (系統 %2) 停留所 %3～%4 番目")
                 .arg(trip.id, feed.routes[size_t(trip.route)].id, QString::number(result.firstPosition),
                      QString::number(result.lastPosition));
  }
  const QDateTime when = origin.importedAt.isValid() ? origin.importedAt : QDateTime::currentDateTime();
  parts << QStringLiteral("取り込み %1").arg(when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate));
  // One line: names with line ends of their own would break it.
  QString line = parts.join(QStringLiteral(" | "));
  for (QChar& c : line)
    if (c.unicode() < 0x20) c = QLatin1Char(' ');
  return line + QLatin1Char('\n');
}

QString TapeFilePath(const QString& tapeDir, const QString& routeNo) {
  const QString dir = folderPath(tapeDir);
  const QString name = DataIo::RouteFileName(routeNo);
  const QString existing = sound::FindTapeFile(dir + QLatin1Char('/'), name);
  return existing.isEmpty() ? QDir(dir).filePath(name + QStringLiteral("Tp.csv")) : existing;
}

Written Write(const gtfs::ImportResult& result, const QString& routeNo, const QString& fareDir,
              const QString& tapeDir, const gtfs::Feed* feed, const Origin& origin) {
  Written w;
  if (!result.ok() || result.records.empty()) {
    w.error = QStringLiteral("書き出す系統がありません");
    return w;
  }
  if (!ValidRouteNo(routeNo)) {
    w.error = QStringLiteral("系統番号「%1」は 1～5 桁の数字で指定してください").arg(routeNo);
    return w;
  }
  DataIo::FareFileProblem problem;
  const QByteArray fare = DataIo::EncodeFareData(FareRecords(result), &problem);
  if (!problem.ok()) {
    w.error = QStringLiteral("運賃データを作れません (%1件目の停留所名が長すぎます)").arg(problem.record);
    return w;
  }
  for (const QString& d : {folderPath(fareDir), folderPath(tapeDir)}) {
    if (!QDir().mkpath(d)) {
      w.error = QStringLiteral("フォルダー %1 を作れません").arg(d);
      return w;
    }
  }
  w.fareFile = FareFilePath(fareDir, routeNo);
  w.tapeFile = TapeFilePath(tapeDir, routeNo);
  w.fareReplaced = QFileInfo::exists(w.fareFile);
  w.tapeReplaced = QFileInfo::exists(w.tapeFile);
  w.error = writeFile(w.fareFile, fare);
  if (!w.ok()) return w;
  w.error = writeFile(w.tapeFile, sound::WriteTape(result.tape));
  if (!w.ok()) {
    w.error += QStringLiteral(" (運賃データ %1 は書き込み済みです)").arg(w.fareFile);
    return w;
  }
  if (!feed) return w;
  w.timesFile = TimesFilePath(fareDir, routeNo);
  w.sourceFile = SourceFilePath(fareDir, routeNo);
  w.error = writeFile(w.timesFile, gtfs::TimetableCsv(*feed, result));
  if (w.ok()) w.error = writeFile(w.sourceFile, SourceRecord(*feed, result, origin).toUtf8());
  if (!w.ok()) w.error += QStringLiteral(" (運賃データ %1 と放送用データ %2 は書き込み済みです)").arg(w.fareFile, w.tapeFile);
  return w;
}

}  // namespace GtfsRoute
