// A message from a browser or any program on the network: any bytes are a command or a
// refusal with its reason, and a refusal's answer is well-formed.
#include "FuzzSupport.h"

#include "web/WebProtocol.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartQt(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const web::Parsed p = web::ParseCommand(bytes);
  FUZZ_CHECK(p.command.has_value() == p.why.isEmpty());
  if (p.command) {
    FUZZ_CHECK(bytes.size() <= web::kMaxCommandBytes);
    if (p.command->trip == web::TripCommand::None) FUZZ_CHECK(!web::CommandName(p.command->command).isEmpty());
    if (p.command->command == RideCommand::Key)
      FUZZ_CHECK(p.command->key >= 0 && p.command->key <= Journey::kKeySection);
    if (p.command->command == RideCommand::Backlight) FUZZ_CHECK(p.command->index >= 0 && p.command->index <= 2);
  }
  const QByteArray answer = web::AnswerMessage(p.id, p.command ? RideAnswer::yes() : RideAnswer::no(p.why));
  FUZZ_CHECK(QJsonDocument::fromJson(answer).isObject());
  return 0;
}
