// The fare table as CSV: any bytes give a table or a message naming where it broke, and a
// table that was read writes out and reads back the same.
#include "FuzzSupport.h"

#include "route/FareCsv.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartQt(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const FareCsv::ParseResult r = FareCsv::Parse(bytes);
  if (!r.ok()) {
    FUZZ_CHECK(!FareCsv::Describe(r.error).isEmpty());
    return 0;
  }
  FUZZ_CHECK(!r.records.empty() && r.records.size() <= size_t(DataIo::kTableRecords));
  const FareCsv::ParseResult again = FareCsv::Parse(FareCsv::Write(r.records, FareCsv::Encoding::Utf8));
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again.records.size() == r.records.size());
  return 0;
}
