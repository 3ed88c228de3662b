// The settings file: any bytes decode to a record or give error 62 and nothing; a decoded
// record goes into the live settings as the load moves it, and what it encodes to reads back.
// The loader is run on the same bytes from disk too, with no windows about.
#include "FuzzSupport.h"

#include "settings/IniCodec.h"
#include "settings/OptionTransfer.h"
#include "settings/SettingsRecord.h"
#include "settings/mdlIniIo.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartQt(argc, argv);
  ApiLib::SetProgramPath(fuzzsupport::ScratchDir() + QStringLiteral("/K31_000"));
  mdlIniIo::SetConfigDir(fuzzsupport::ScratchDir() + QStringLiteral("/config"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const IniCodec::Decoded d = IniCodec::decode(bytes);
  FUZZ_CHECK(d.record.has_value() == d.error.ok());
  if (d.record) {
    static SettingsRecord live;
    live = SettingsRecord();
    (void)OptionTransfer::SetOptionInfo(*d.record, live);
    const IniCodec::Decoded back = IniCodec::decode(IniCodec::encode(*d.record));
    FUZZ_CHECK(back.error.ok());
  } else {
    FUZZ_CHECK(d.error.number == IniErrorNo::PastEndOfFile);
  }

  fuzzsupport::WriteScratch(QStringLiteral("K31_000.in4"), data, size);
  SettingsRecord record;
  mdlIniIo::LoadIni(record);
  auto* boxes = dynamic_cast<ApiLib::RecordingMessageBox*>(&ApiLib::messageBoxService());
  FUZZ_CHECK(boxes && boxes->shown.size() == (d.error.ok() ? 0 : 1));
  fuzzsupport::ForgetBoxes();
  // A refused file is kept aside once for the user; here the copies would fill the folder and
  // slow every later run's search for a free name.
  FUZZ_CHECK(fuzzsupport::RemoveScratch(QStringLiteral("K31_000.in4.broken-*")) == (d.error.ok() ? 0 : 1));
  return 0;
}
