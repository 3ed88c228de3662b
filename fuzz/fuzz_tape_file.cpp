// The announcement data file: any bytes read as entries or fail the file quietly.
#include "FuzzSupport.h"

#include "sound/TapeFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartQt(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const sound::TapeFileResult parsed = sound::ParseTape(bytes);
  // CR, LF and CR LF each end a line, so there are never more entries than line ends + 1.
  if (parsed.ok) FUZZ_CHECK(qsizetype(parsed.entries.size()) <= bytes.count('\n') + bytes.count('\r') + 1);
  else FUZZ_CHECK(!parsed.error.isEmpty());

  const QString path = fuzzsupport::WriteScratch(QStringLiteral("12Tp.csv"), data, size);
  const sound::TapeFileResult read = sound::ReadTapeFile(path);
  FUZZ_CHECK(read.ok == parsed.ok);
  FUZZ_CHECK(read.entries.size() == parsed.entries.size());
  FUZZ_CHECK(sound::FindTapeFile(fuzzsupport::ScratchDir() + QLatin1Char('/'), QStringLiteral("12")) == path);
  return 0;
}
