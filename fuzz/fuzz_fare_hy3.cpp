// The fare data file: any bytes in a route's .hy3 load as a route or give the load's message,
// and a loaded route always describes a table that exists.
#include "FuzzSupport.h"

#include "route/DataIo.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartQt(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

  const DataIo::DecodedFareData decoded = DataIo::DecodeFareData(bytes);
  FUZZ_CHECK(decoded.records.size() <= size_t(DataIo::kTableRecords));
  if (decoded.problem.ok()) FUZZ_CHECK(decoded.records.size() == size_t(std::max<int>(0, decoded.count)));

  fuzzsupport::WriteScratch(QStringLiteral("12.hy3"), data, size);
  static DataIo::RouteData route;
  // The section comes from the file's last byte, so sections past the count are tried too.
  const int section = size ? data[size - 1] % 40 : 1;
  DataIo::LoadRequest request{QStringLiteral("0012"), section, fuzzsupport::ScratchDir(), {}};
  const DataIo::LoadResult result = DataIo::LoadRoute(route, request);
  if (result.ok()) {
    FUZZ_CHECK(result.message.isEmpty());
    FUZZ_CHECK(route.RecordCount >= 1 && route.RecordCount <= DataIo::kTableRecords);
    FUZZ_CHECK(route.CurrentIndex >= 0 && route.CurrentIndex < route.RecordCount);
    FUZZ_CHECK(route.StartSection >= 1 && route.StartSection <= 300);
  } else {
    FUZZ_CHECK(!result.message.isEmpty());
  }
  return 0;
}
