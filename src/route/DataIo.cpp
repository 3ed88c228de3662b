// DataIo: the route table, SetData / ClearData, the fare data file codec and the route load.
#include "route/DataIo.h"

#include "route/FareDataCheck.h"

#include "support/ApiLib.h"
#include "support/Errors.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace DataIo {
namespace {


int16_t toInt16(const QVariant& value) {
  double d = 0;
  bool ok = false;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
      d = double(value.toLongLong());
      ok = true;
      break;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      const QString t = value.toString().trimmed();
      d = t.toDouble(&ok);
      break;
    }
    default:
      d = value.toDouble(&ok);
      break;
  }
  if (!ok || !std::isfinite(d)) throw BoardError::of(ErrorNo::TypeMismatch);
  // Halves go to the even neighbour, as the board's integer conversion does.
  d = std::nearbyint(d);
  if (d < -32768.0 || d > 32767.0) throw BoardError::of(ErrorNo::Overflow);
  return int16_t(d);
}

int16_t readInt16(const char* p) {
  const auto lo = uint16_t(uint8_t(p[0]));
  const auto hi = uint16_t(uint8_t(p[1]));
  return int16_t(uint16_t(lo | (hi << 8)));
}

uint16_t readUint16(const char* p) { return uint16_t(readInt16(p)); }

void appendInt16(QByteArray& out, int16_t v) {
  const auto u = uint16_t(v);
  out.append(char(u & 0xFF));
  out.append(char(u >> 8));
}

}  // namespace

StopRecord& RouteTable::operator()(int index) {
  if (!InRange(index)) throw BoardError::of(ErrorNo::SubscriptRange);
  return records_[size_t(index - 1)];
}

const StopRecord& RouteTable::operator()(int index) const {
  if (!InRange(index)) throw BoardError::of(ErrorNo::SubscriptRange);
  return records_[size_t(index - 1)];
}

void SetData(RouteTable& table, int index, int column, const QVariant& value) {
  StopRecord& record = table(index);
  if (column < 1 || column > kRecordFields) throw BoardError::of(ErrorNo::SubscriptRange);
  if (column == 1) {
    record.Chimei = value.toString();
  } else if (column == 2) {
    record.SeiriNum = toInt16(value);
  } else {
    record.Col[size_t(column - 2)] = toInt16(value);
  }
}

namespace {
// The loader's SetData for numbers it read as 16-bit already: the same subscript rules,
// without boxing 45,000 values a route.
void SetNumber(RouteTable& table, int index, int column, int16_t value) {
  StopRecord& record = table(index);
  if (column < 2 || column > kRecordFields) throw BoardError::of(ErrorNo::SubscriptRange);
  if (column == 2) record.SeiriNum = value;
  else record.Col[size_t(column - 2)] = value;
}
}  // namespace

void ClearData(RouteTable& table) {
  for (int i = 1; i <= kTableRecords; ++i) table(i) = StopRecord{};
}

// ---- codec ----------------------------------------------------------------------------------

bool ReadRecordCount(const QByteArray& bytes, int16_t& count) {
  if (bytes.isEmpty()) {
    count = 0;
    return true;
  }
  if (bytes.size() < 2) return false;
  count = readInt16(bytes.constData());
  return true;
}

DecodedFareData DecodeFareData(const QByteArray& bytes, int maxRecords) {
  DecodedFareData out;
  FareFileProblem& problem = out.problem;
  if (!ReadRecordCount(bytes, out.count)) {
    problem = {FareFileError::Truncated, 0, QStringLiteral("データの数"), 0, 0};
    return out;
  }
  if (out.count <= 0) return out;
  if (out.count > maxRecords) {
    problem = {FareFileError::TooManyRecords, maxRecords + 1, QString(), 0, 0};
    return out;
  }

  const char* data = bytes.constData();
  const qint64 size = bytes.size();
  qint64 pos = 2;
  auto need = [&](qint64 n) { return size - pos >= n; };
  out.records.reserve(size_t(out.count));
  for (int g = 1; g <= out.count; ++g) {
    StopRecord rec;
    if (!need(2)) {
      problem = {FareFileError::Truncated, g, QStringLiteral("停留所名の長さ"), pos, 0};
      return out;
    }
    const int nameLength = readUint16(data + pos);
    pos += 2;
    if (!need(nameLength)) {
      problem = {FareFileError::NameOverrun, g, QStringLiteral("停留所名"), pos, nameLength};
      return out;
    }
    rec.Chimei = ApiLib::FromSjis(QByteArray(data + pos, nameLength));
    pos += nameLength;
    if (!need(2)) {
      problem = {FareFileError::Truncated, g, QStringLiteral("整理券番号"), pos, 0};
      return out;
    }
    rec.SeiriNum = readInt16(data + pos);
    pos += 2;
    for (int c = 1; c <= kDataColumns; ++c) {
      if (!need(2)) {
        problem = {FareFileError::Truncated, g, QStringLiteral("データ列%1").arg(c), pos, 0};
        return out;
      }
      rec.Col[size_t(c)] = readInt16(data + pos);
      pos += 2;
    }
    out.records.push_back(std::move(rec));
  }
  return out;
}

QByteArray EncodeFareData(const std::vector<StopRecord>& records, FareFileProblem* problem) {
  FareFileProblem local;
  FareFileProblem& p = problem ? *problem : local;
  p = FareFileProblem{};
  if (records.size() > 32767) {
    p = {FareFileError::TooManyRecords, 32768, QString(), 0, 0};
    return QByteArray();
  }
  QByteArray out;
  out.reserve(int(2 + records.size() * 340));
  appendInt16(out, int16_t(records.size()));
  int g = 0;
  for (const StopRecord& rec : records) {
    ++g;
    const QByteArray name = ApiLib::ToSjis(rec.Chimei);
    if (name.size() > 65535) {
      p = {FareFileError::NameTooLong, g, QStringLiteral("停留所名"), out.size(), int(name.size())};
      return QByteArray();
    }
    appendInt16(out, int16_t(uint16_t(name.size())));
    out.append(name);
    appendInt16(out, rec.SeiriNum);
    for (int c = 1; c <= kDataColumns; ++c) appendInt16(out, rec.Col[size_t(c)]);
  }
  return out;
}

// ---- locating and loading -------------------------------------------------------------------

QString FolderPrefix(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

QString RouteFileName(const QString& routeNo) {
  // Read as far as it reads as a whole number, as the board's number conversion does; written
  // back without the leading zeros.
  const QString t = routeNo.trimmed();
  int i = 0;
  while (i < t.size() && t[i] == QLatin1Char('0')) ++i;
  int j = i;
  while (j < t.size() && t[j].isDigit() && t[j].unicode() < 128) ++j;
  const QString digits = t.mid(i, j - i);
  return digits.isEmpty() ? QStringLiteral("0") : digits;
}

QString FareFilePath(const QString& fareDataDir, const QString& routeNo) {
  return FolderPrefix(fareDataDir) + RouteFileName(routeNo) + QStringLiteral(".hy3");
}

int16_t ClampSection(int enteredSection) {
  if (enteredSection <= 0) return 1;
  if (enteredSection >= 301) return 300;
  return int16_t(enteredSection);
}

QString LoadMessage(const FareFileProblem& p, const QString& systemError) {
  switch (p.error) {
    case FareFileError::None:
      return QString();
    case FareFileError::Missing:
      return QStringLiteral("指定した系統のデータがありません...");
    case FareFileError::CountZero:
      return QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
    case FareFileError::SectionTooHigh:
      return QStringLiteral("指定した区間はデータの数よりも多いです...\r\n"
                            "  解決法：正しい区間を入力して下さい.");
    case FareFileError::Unreadable:
      return QStringLiteral("指定した系統のデータを読み込めません...\r\n  原因：%1")
          .arg(systemError);
    case FareFileError::TooManyRecords:
      return QStringLiteral("指定した系統はデータの数が多すぎます...\r\n"
                            "  扱えるデータの数は%1件までです.")
          .arg(p.record - 1);
    case FareFileError::Truncated:
      if (p.record == 0)
        return QStringLiteral("指定した系統のデータが壊れています...\r\n"
                              "  原因：データの数が読めません.");
      return QStringLiteral("指定した系統のデータが途中で終わっています...\r\n"
                            "  原因：%1件目の%2がありません.")
          .arg(p.record)
          .arg(p.field);
    case FareFileError::NameOverrun:
      return QStringLiteral("指定した系統のデータが途中で終わっています...\r\n"
                            "  原因：%1件目の停留所名(%2バイト)がファイルの終わりを越えています.")
          .arg(p.record)
          .arg(p.nameBytes);
    case FareFileError::NameTooLong:
      return QStringLiteral("%1件目の停留所名が長すぎます(%2バイト).")
          .arg(p.record)
          .arg(p.nameBytes);
  }
  return QString();
}

namespace {
LoadResult failed(FareFileProblem problem, const QString& systemError = QString()) {
  LoadResult r;
  r.problem = std::move(problem);
  r.message = LoadMessage(r.problem, systemError);
  return r;
}
FareFileProblem only(FareFileError e) {
  FareFileProblem p;
  p.error = e;
  return p;
}
}  // namespace

LoadResult LoadRoute(RouteData& route, const LoadRequest& request) {
  // Everything is worked out on the side and put into `route` only once the whole file has
  // read, so a failed setting leaves the running route as it was.
  const int16_t startSection = ClampSection(request.enteredSection);
  const QString fileName = RouteFileName(request.routeNo);
  if (request.preLoad) request.preLoad(fileName);

  const QString path = FolderPrefix(request.fareDataDir) + fileName + QStringLiteral(".hy3");
  if (!ApiLib::FileExists(path)) return failed(only(FareFileError::Missing));
  // A pipe or a device under the file's name is refused before it is read: it would hold the
  // console in open() or read(), or never end.
  const FareFileRead file = ReadFareFile(path);
  if (!file.problem.ok()) return failed(file.problem, file.systemError);

  FareDataVerdict checked = CheckFareData(file.bytes, startSection);
  if (!checked.problem.ok()) return failed(checked.problem);
  const DecodedFareData& decoded = checked.decoded;
  const int16_t count = decoded.count;

  auto table = std::make_unique<RouteTable>();
  try {
    ClearData(*table);
    int g = 0;
    for (const StopRecord& rec : decoded.records) {
      ++g;
      SetData(*table, g, 1, rec.Chimei);
      SetNumber(*table, g, 2, rec.SeiriNum);
      for (int c = 3; c <= kRecordFields; ++c) SetNumber(*table, g, c, rec.Col[size_t(c - 2)]);
    }
  } catch (const DataError& e) {
    return failed(only(FareFileError::Unreadable), e.description);
  }

  route.table = *table;
  route.RouteNo = request.routeNo;
  route.StartSection = startSection;
  route.RecordCount = count;
  route.CurrentIndex = int16_t(startSection - 1);
  return LoadResult{};
}

}  // namespace DataIo
