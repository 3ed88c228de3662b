// Hy3Csv: the converter's commands, judged by the board's own load.
#include "route/Hy3Csv.h"

#include "route/DataIo.h"
#include "route/FareCsv.h"
#include "route/FareDataCheck.h"
#include "route/GtfsCommand.h"
#include "sound/TapeFile.h"
#include "support/RegularFile.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace Hy3Csv {

namespace {

const char* const kUsage =
    "使い方:\n"
    "  hy3csv to-csv 入力.hy3 出力.csv [--encoding=utf8|sjis]\n"
    "      運賃データを CSV にします (既定は UTF-8、BOM 付き)。\n"
    "  hy3csv to-hy3 入力.csv 出力.hy3 [--encoding=auto|utf8|sjis]\n"
    "      CSV を運賃データにします (既定は文字コードを自動判別)。\n"
    "  hy3csv check ファイル(.hy3 またはCSV) [--encoding=auto|utf8|sjis]\n"
    "      表示器が読み込めるかどうかを調べます。\n"
    K31_GTFS_COMMAND_USAGE
    "\n"
    "CSV は 1 行が 1 停留所 (運行順): 停留所名, 整理券番号, データ列1 … データ列150。\n"
    "データ列1～50 はその停留所での整理券番号ごとの運賃です。先頭の行の最初の欄が\n"
    "「停留所名」ならその行は見出しとして読み飛ばします。足りない列と空欄は 0 です。\n"
    "欄はカンマで区切ります (タブ区切り・セミコロン区切りも読めます)。停留所は 2 件から\n"
    "301 件まで。.hy3 以外の名前のファイルは CSV として調べます。\n"
    "ファイル名の代わりの「-」は標準入力 (入力) または標準出力 (出力) です。\n"
    "\n"
    "  hy3csv --version      版を示します。\n"
    "\n"
    "終了コード: 0 = 表示器が読み込めます (注意が出ることがあります)、1 = 読み込めない\n"
    "ファイルか、読み書きできませんでした、2 = コマンドの誤り。\n";

// The largest file the format itself can describe: 32767 records of the longest name.
constexpr qint64 kFormatMaxBytes = 2 + qint64(32767) * (304 + 65535);
// A table of 301 rows of 152 fields is well under a megabyte; this leaves room for any
// spreadsheet's padding while keeping a wrong file from filling memory.
constexpr qint64 kMaxCsvBytes = qint64(64) << 20;

const QString kStandard = QStringLiteral("-");

class Session {
public:
  Session(const Printer& print, const StandardStreams& streams) : print_(print), streams_(streams) {}
  // Once a file goes to the standard output, the messages keep out of its way.
  void out(const QString& s) { print_(dataOnStdout_ ? Stream::Err : Stream::Out, s + QLatin1Char('\n')); }
  void err(const QString& s) { print_(Stream::Err, s + QLatin1Char('\n')); }
  void usage(Stream to) { print_(to, QString::fromUtf8(kUsage)); }
  const StandardStreams& streams() const { return streams_; }
  void dataGoesToStdout() { dataOnStdout_ = true; }
  // The standard input can be read only once: what was read is kept for the next reader.
  std::optional<QByteArray> standardInput;

private:
  const Printer& print_;
  const StandardStreams& streams_;
  bool dataOnStdout_ = false;
};

// How a file is named in messages: the standard streams by their own name.
QString shown(const QString& path) { return path == kStandard ? QStringLiteral("標準入力") : path; }
QString shownOut(const QString& path) { return path == kStandard ? QStringLiteral("標準出力") : path; }

QString oneLine(QString s) {
  static const QRegularExpression lineBreak(QStringLiteral("\\r\\n\\s*"));
  s.replace(lineBreak, QStringLiteral(" "));
  return s;
}

// What the board says, and in more detail why.
QString describe(const DataIo::FareFileProblem& p, int count) {
  using E = DataIo::FareFileError;
  switch (p.error) {
    case E::Truncated:
      if (p.record == 0) return QStringLiteral("データの数の欄がありません (ファイルが短すぎます)");
      return QStringLiteral("%1件目の%2の途中でファイルが終わっています (先頭から %3 バイトの所)")
          .arg(p.record).arg(p.field).arg(p.offset);
    case E::NameOverrun:
      return QStringLiteral("%1件目の停留所名 (%2 バイト) がファイルの終わりを越えています (先頭から %3 バイトの所)")
          .arg(p.record).arg(p.nameBytes).arg(p.offset);
    case E::NameTooLong:
      return QStringLiteral("%1件目の停留所名が長すぎます (%2 バイト、65535 まで)")
          .arg(p.record).arg(p.nameBytes);
    case E::TooManyRecords:
      return QStringLiteral("停留所が %1 件あります。表示器が読めるのは %2 件までです")
          .arg(count).arg(DataIo::kTableRecords);
    case E::CountZero:
      return QStringLiteral("データの数が 0 です (停留所が登録されていません)");
    case E::SectionTooHigh:
      if (count == 1)
        return QStringLiteral("停留所が 1 件しかありません。表示器は区間 1 から始めるにも停留所が %1 件以上要ります")
            .arg(DataIo::kMinRecords);
      return QStringLiteral("データの数が %1 です (%2 から %3 まで)")
          .arg(count).arg(DataIo::kMinRecords).arg(DataIo::kTableRecords);
    case E::Missing:
      return QStringLiteral("ファイルがありません");
    case E::Unreadable:
    case E::None:
      break;
  }
  return QStringLiteral("読めません");
}

void refused(Session& s, const QString& path, const DataIo::FareFileProblem& p, int count) {
  s.err(QStringLiteral("%1: 表示器はこのデータを読み込めません: %2").arg(path, describe(p, count)));
  s.err(QStringLiteral("  表示器のメッセージ:「%1」").arg(oneLine(DataIo::LoadMessage(p))));
}

bool readStandard(Session& s, qint64 bound, QByteArray& bytes) {
  QString why;
  if (s.standardInput) {
    if (s.standardInput->size() <= bound) {
      bytes = *s.standardInput;
      return true;
    }
    why = QStringLiteral("%1 バイトを超えています").arg(bound);
  } else if (!s.streams().read) why = QStringLiteral("標準入力は使えません");
  else if (s.streams().read(bound, bytes, why)) {
    s.standardInput = bytes;
    return true;
  }
  s.err(QStringLiteral("標準入力を読めません: %1").arg(why));
  return false;
}

bool readWhole(Session& s, const QString& path, qint64 bound, QByteArray& bytes) {
  if (path == kStandard) return readStandard(s, bound, bytes);
  ApiLib::FileRead r = ApiLib::ReadRegularFile(path, bound);
  if (!r.ok()) {
    s.err(QStringLiteral("%1: 読めません: %2").arg(path, r.message(bound)));
    return false;
  }
  bytes = std::move(r.bytes);
  return true;
}

bool writeWhole(Session& s, const QString& path, const QByteArray& bytes) {
  if (path == kStandard) {
    QString why;
    if (!s.streams().write) why = QStringLiteral("標準出力は使えません");
    else if (s.streams().write(bytes, why)) return true;
    s.err(QStringLiteral("標準出力に書き込めません: %1").arg(why));
    return false;
  }
  if (const int e = ApiLib::WriteWholeFile(path, bytes)) {
    s.err(QStringLiteral("%1 に書き込めません: %2").arg(path, ApiLib::SystemErrorText(e)));
    return false;
  }
  return true;
}

struct Hy3Reading {
  std::vector<DataIo::StopRecord> records;
  bool loads = false;  // the board loads the file as it stands
  int warnings = 0;
};

// A fare data file as the board reads it. `rescue`: a file the board refuses only for its
// number of stops is still read whole, so that it can be cut down in a spreadsheet.
bool readHy3(Session& s, const QString& filePath, bool rescue, Hy3Reading& out) {
  const QString path = shown(filePath);
  DataIo::FareFileRead file;
  if (filePath == kStandard) {
    // A stream cannot be read twice: all of it, up to what the format can describe.
    if (!readStandard(s, kFormatMaxBytes, file.bytes)) return false;
    file.fileSize = file.bytes.size();
  } else {
    file = DataIo::ReadFareFile(filePath);
  }
  if (file.problem.error == DataIo::FareFileError::Missing) {
    s.err(QStringLiteral("%1: 読めません: ファイルがありません").arg(path));
    return false;
  }
  if (!file.problem.ok()) {
    s.err(QStringLiteral("%1: 読めません: %2").arg(path, file.systemError));
    return false;
  }
  const DataIo::FareDataVerdict v = DataIo::CheckFareData(file.bytes, 1);
  const int count = v.decoded.count;
  if (v.problem.ok()) {
    out.loads = true;
    out.records = v.decoded.records;
    const qint64 trailing = file.fileSize - v.usedBytes;
    if (trailing > 0) {
      ++out.warnings;
      s.err(QStringLiteral("%1: 注意: %2 件目 (最後の停留所) の後に %3 バイトの余分なデータがあります "
                           "(先頭から %4 バイトの所から)。表示器は読み飛ばします。データの数 (%2) が"
                           "正しいか確かめてください")
                .arg(path).arg(count).arg(trailing).arg(v.usedBytes));
    }
    return true;
  }
  using E = DataIo::FareFileError;
  const bool onlyTheCount = v.problem.error == E::TooManyRecords ||
                            (v.problem.error == E::SectionTooHigh && count == 1);
  if (!rescue || !onlyTheCount) {
    refused(s, path, v.problem, count);
    return false;
  }
  QByteArray whole = file.bytes;
  if (filePath != kStandard && !readWhole(s, filePath, kFormatMaxBytes, whole)) return false;
  const DataIo::DecodedFareData all = DataIo::DecodeFareData(whole, 32767);
  if (!all.problem.ok()) {
    refused(s, path, all.problem, count);
    return false;
  }
  ++out.warnings;
  s.err(QStringLiteral("%1: 注意: 表示器はこのデータを読み込めません: %2").arg(path, describe(v.problem, count)));
  s.err(QStringLiteral("  表のほうで直してから to-hy3 で戻してください"));
  out.records = all.records;
  return true;
}

// An announcement tape ("text",link flag,sound flag a line) also reads as a table of stops:
// each a name, a ticket number of 0 or 1 and a single "fare" of 0 to 3. Told apart by those
// columns, together with a sentence among the texts (no stop name ends one) or the tape's own
// file name. The number of entries when it is one.
std::optional<int> tapeEntries(const QString& path, const QByteArray& bytes,
                               const std::vector<DataIo::StopRecord>& records) {
  if (records.empty()) return std::nullopt;
  bool sentence = false;
  for (const DataIo::StopRecord& r : records) {
    if (r.SeiriNum < 0 || r.SeiriNum > 1 || r.Col[1] < 0 || r.Col[1] > 3) return std::nullopt;
    for (int k = 2; k <= DataIo::kDataColumns; ++k)
      if (r.Col[size_t(k)] != 0) return std::nullopt;
    if (r.Chimei.contains(QChar(0x3002))) sentence = true;  // 。
  }
  const bool tapeName = path.endsWith(QLatin1String("tp.csv"), Qt::CaseInsensitive);
  if (!sentence && !tapeName) return std::nullopt;
  const sound::TapeFileResult tape = sound::ParseTape(bytes);
  if (!tape.ok || tape.entries.size() != qsizetype(records.size())) return std::nullopt;
  return int(records.size());
}

// A table, judged by the board's load of the file it would become.
bool readTable(Session& s, const QString& filePath, FareCsv::Encoding enc,
               std::vector<DataIo::StopRecord>& records, QByteArray& hy3) {
  const QString path = shown(filePath);
  QByteArray bytes;
  if (!readWhole(s, filePath, kMaxCsvBytes, bytes)) return false;
  const FareCsv::ParseResult r = FareCsv::Parse(bytes, enc);
  if (!r.ok()) {
    s.err(QStringLiteral("%1: %2").arg(path, FareCsv::Describe(r.error)));
    return false;
  }
  if (const std::optional<int> entries = tapeEntries(filePath, bytes, r.records)) {
    s.err(QStringLiteral("%1: 運賃の表ではありません。放送用データ (<系統>Tp.csv) のようです: "
                         "%2 件の放送文が、1 列目に文、2 列目に連動フラグ、3 列目に音フラグの 3 列で並んでいます")
              .arg(path).arg(*entries));
    s.err(QStringLiteral("  運賃の表は 1 行が 1 停留所で、停留所名, 整理券番号, データ列1 … データ列150 と並びます"));
    return false;
  }
  if (r.separator == '\t') s.out(QStringLiteral("%1: タブ区切りの表として読みました").arg(path));
  if (r.separator == ';') s.out(QStringLiteral("%1: セミコロン区切りの表として読みました").arg(path));
  DataIo::FareFileProblem encodeProblem;
  hy3 = DataIo::EncodeFareData(r.records, &encodeProblem);
  if (!encodeProblem.ok()) {
    s.err(QStringLiteral("%1: %2").arg(path, describe(encodeProblem, int(r.records.size()))));
    return false;
  }
  const DataIo::FareDataVerdict v = DataIo::CheckFareData(hy3, 1);
  if (!v.problem.ok()) {
    refused(s, path, v.problem, v.decoded.count);
    return false;
  }
  records = r.records;
  return true;
}

// A fare data file from a stream has no name to go by: its count field and records account
// for every byte, and it holds the zero bytes no table has.
bool isHy3(const QString& path, const QByteArray& streamBytes = QByteArray()) {
  if (path != kStandard) return path.endsWith(QLatin1String(".hy3"), Qt::CaseInsensitive);
  if (!streamBytes.contains('\0')) return false;
  const DataIo::DecodedFareData d = DataIo::DecodeFareData(streamBytes, 32767);
  return d.problem.ok();
}

}  // namespace

int Run(const QStringList& args, const Printer& print, const StandardStreams& streams) {
  if (!args.isEmpty() && args.first() == QLatin1String("gtfs")) return GtfsCommand::Run(args.mid(1), print);
  Session s(print, streams);
  QString encodingName;
  QStringList plain;
  for (const QString& a : args) {
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      s.usage(Stream::Out);
      return 0;
    }
    if (a == QLatin1String("--version")) {
      s.out(QStringLiteral("hy3csv %1.%2.%3").arg(K31_VERSION_MAJOR).arg(K31_VERSION_MINOR).arg(K31_VERSION_PATCH));
      return 0;
    }
    if (a.startsWith(QLatin1String("--encoding="))) encodingName = a.mid(11).toLower();
    else plain << a;
  }
  FareCsv::Encoding enc = FareCsv::Encoding::Auto;
  if (encodingName == QLatin1String("utf8") || encodingName == QLatin1String("utf-8"))
    enc = FareCsv::Encoding::Utf8;
  else if (encodingName == QLatin1String("sjis") || encodingName == QLatin1String("shift-jis") ||
           encodingName == QLatin1String("cp932"))
    enc = FareCsv::Encoding::Sjis;
  else if (!encodingName.isEmpty() && encodingName != QLatin1String("auto")) {
    s.err(QStringLiteral("文字コード「%1」は使えません (auto, utf8, sjis)").arg(encodingName));
    return 2;
  }
  if (plain.isEmpty()) {
    s.usage(Stream::Err);
    return 2;
  }

  const QString command = plain.takeFirst();
  if (command == QLatin1String("to-csv") && plain.size() == 2) {
    Hy3Reading r;
    if (plain[1] == kStandard) s.dataGoesToStdout();
    if (!readHy3(s, plain[0], /*rescue=*/true, r)) return 1;
    const auto outEnc = enc == FareCsv::Encoding::Sjis ? FareCsv::Encoding::Sjis : FareCsv::Encoding::Utf8;
    if (!writeWhole(s, plain[1], FareCsv::Write(r.records, outEnc))) return 1;
    s.out(QStringLiteral("%1 件の停留所を %2 に書きました").arg(r.records.size()).arg(shownOut(plain[1])));
    return 0;
  }
  if (command == QLatin1String("to-hy3") && plain.size() == 2) {
    std::vector<DataIo::StopRecord> records;
    QByteArray hy3;
    if (plain[1] == kStandard) s.dataGoesToStdout();
    if (!readTable(s, plain[0], enc, records, hy3)) return 1;
    if (!writeWhole(s, plain[1], hy3)) return 1;
    s.out(QStringLiteral("%1 件の停留所を %2 に書きました").arg(records.size()).arg(shownOut(plain[1])));
    return 0;
  }
  if (command == QLatin1String("check") && plain.size() == 1) {
    const QString& filePath = plain[0];
    const QString path = shown(filePath);
    QByteArray streamBytes;
    if (filePath == kStandard && !readStandard(s, kFormatMaxBytes, streamBytes)) return 1;
    size_t stops = 0;
    int warnings = 0;
    if (isHy3(filePath, streamBytes)) {
      Hy3Reading r;
      if (!readHy3(s, filePath, /*rescue=*/false, r)) return 1;
      stops = r.records.size();
      warnings = r.warnings;
    } else {
      std::vector<DataIo::StopRecord> records;
      QByteArray hy3;
      if (!readTable(s, filePath, enc, records, hy3)) return 1;
      stops = records.size();
    }
    if (warnings > 0)
      s.out(QStringLiteral("%1: %2 件の停留所、表示器で読み込めます (注意 %3 件)").arg(path).arg(stops).arg(warnings));
    else
      s.out(QStringLiteral("%1: %2 件の停留所、表示器で読み込めます").arg(path).arg(stops));
    return 0;
  }
  s.usage(Stream::Err);
  return 2;
}

}  // namespace Hy3Csv

namespace Hy3Csv {

StandardStreams ProcessStreams() {
  StandardStreams streams;
  streams.read = [](qint64 bound, QByteArray& bytes, QString& error) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
      const size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
      if (n > 0) {
        if (bytes.size() + qint64(n) > bound) {
          error = QStringLiteral("%1 バイトを超えています").arg(bound);
          return false;
        }
        bytes.append(buffer, qsizetype(n));
      }
      if (n < sizeof buffer) break;
    }
    if (std::ferror(stdin)) {
      error = ApiLib::SystemErrorText(errno);
      return false;
    }
    return true;
  };
  streams.write = [](const QByteArray& bytes, QString& error) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0) {
      error = ApiLib::SystemErrorText(errno);
      return false;
    }
    return true;
  };
  return streams;
}

}  // namespace Hy3Csv
