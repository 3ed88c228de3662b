// The CSV reader under every table: any bytes split the same in memory (the block-at-a-time
// path) as from a stream handed over in pieces of any size (mostly the byte-at-a-time path),
// under the options the fare table, the tape and the feed use.
#include "FuzzSupport.h"

#include "support/CsvReader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class Pieces : public ByteSource {
public:
  Pieces(const QByteArray& bytes, qint64 step) : bytes_(bytes), step_(step) {}
  qint64 read(char* buf, qint64 max) override {
    const qint64 n = std::min({max, step_, qint64(bytes_.size()) - at_});
    std::copy_n(bytes_.constData() + at_, n, buf);
    at_ += n;
    return n;
  }
  QString errorString() const override { return {}; }

private:
  const QByteArray& bytes_;
  qint64 step_;
  qint64 at_ = 0;
};

std::vector<std::string> readAll(CsvReader& r) {
  std::vector<std::string> out;
  while (r.next()) {
    std::string rec = std::to_string(r.line()) + ":" + std::to_string(r.fieldCount()) + ":" +
                      std::to_string(r.firstExtraWithText());
    for (int i = 0; i < r.size(); ++i) rec += "|" + std::string(r.field(i));
    out.push_back(std::move(rec));
  }
  out.push_back("error " + std::to_string(int(r.error())) + " " + std::to_string(r.errorLine()) + " " +
                std::to_string(r.errorField()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartQt(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the options and the piece size; the rest is the table.
  const uint8_t pick = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  CsvOptions o;
  if (pick & 1) o.separator = '\t';
  if (pick & 2) o.trimBlanks = false;
  if (pick & 4) o.afterQuote = CsvOptions::AfterQuote::Refuse, o.refuseStrayQuote = true;
  if (pick & 8) o.afterQuote = CsvOptions::AfterQuote::Drop, o.refuseUnclosedQuote = false;
  if (pick & 16) o.maxFields = 3;
  o.maxRecordBytes = (pick & 32) ? 40 : qint64(size) + 1;
  const qint64 step = 1 + (pick >> 6) * 23;
  CsvReader inMemory(bytes, o);
  const std::vector<std::string> want = readAll(inMemory);
  Pieces source(bytes, step);
  CsvReader streamed(source, o);
  const std::vector<std::string> got = readAll(streamed);
  // A record longer than the bound is refused by a stream; in memory it is found only when it
  // is seen whole, so with the bound on only the records before the refusal are compared.
  if (pick & 32) {
    const size_t n = std::min(want.size(), got.size()) - 1;
    FUZZ_CHECK(std::equal(want.begin(), want.begin() + qsizetype(n), got.begin()));
  } else {
    FUZZ_CHECK(want == got);
  }
  return 0;
}
