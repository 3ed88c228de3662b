// FareDataCheck: reading the fare data file and the load's checks in their order.
#include "route/FareDataCheck.h"

#include "support/RegularFile.h"

namespace DataIo {

FareFileRead ReadFareFile(const QString& path) {
  FareFileRead out;
  // A larger file is read as far as a full table can reach; what lies beyond is never
  // looked at, as the load has always done.
  ApiLib::FileRead r = ApiLib::ReadRegularFile(path, kMaxFareFileBytes, /*refuseLarger=*/false);
  out.fileSize = r.fileSize;
  if (r.error == ApiLib::FileReadError::Missing) {
    out.problem.error = FareFileError::Missing;
  } else if (!r.ok()) {
    out.problem.error = FareFileError::Unreadable;
    out.systemError = r.message();
  } else {
    out.bytes = std::move(r.bytes);
  }
  return out;
}

FareDataVerdict CheckFareData(const QByteArray& bytes, int16_t startSection) {
  FareDataVerdict v;
  int16_t count = 0;
  if (!ReadRecordCount(bytes, count)) {
    v.problem.error = FareFileError::Truncated;
    v.problem.field = QStringLiteral("データの数");
    return v;
  }
  v.decoded.count = count;
  if (count == 0) {
    v.problem.error = FareFileError::CountZero;
    return v;
  }
  // Every negative count, and a count of 1 for any section, ends here.
  if (count - 1 < startSection) {
    v.problem.error = FareFileError::SectionTooHigh;
    return v;
  }
  v.decoded = DecodeFareData(bytes, kTableRecords);
  v.decoded.count = count;
  if (!v.decoded.problem.ok()) {
    v.problem = v.decoded.problem;
    return v;
  }
  // Every record read, so every length field lies inside the bytes.
  const char* p = bytes.constData();
  qint64 pos = 2;
  for (int g = 0; g < count; ++g) {
    const int nameLength = int(uint8_t(p[pos])) | (int(uint8_t(p[pos + 1])) << 8);
    pos += 2 + nameLength + 2 + 2 * kDataColumns;
  }
  v.usedBytes = pos;
  return v;
}

}  // namespace DataIo
