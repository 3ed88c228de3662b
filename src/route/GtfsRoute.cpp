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

QString TapeFilePath(const QString& tapeDir, const QString& routeNo) {
  const QString dir = folderPath(tapeDir);
  const QString name = DataIo::RouteFileName(routeNo);
  const QString existing = sound::FindTapeFile(dir + QLatin1Char('/'), name);
  return existing.isEmpty() ? QDir(dir).filePath(name + QStringLiteral("Tp.csv")) : existing;
}

Written Write(const gtfs::ImportResult& result, const QString& routeNo, const QString& fareDir,
              const QString& tapeDir) {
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
  if (!w.ok()) w.error += QStringLiteral(" (運賃データ %1 は書き込み済みです)").arg(w.fareFile);
  return w;
}

}  // namespace GtfsRoute
