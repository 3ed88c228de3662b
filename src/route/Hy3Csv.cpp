// Hy3Csv: the converter's commands, judged by the board's own load.
#include "route/Hy3Csv.h"

#include "route/DataIo.h"
#include "route/FareCsv.h"
#include "route/FareDataCheck.h"
#include "route/GtfsCommand.h"
#include "support/RegularFile.h"

#include <QRegularExpression>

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
    "\n"
    "終了コード: 0 = 表示器が読み込めます (注意が出ることがあります)、1 = 読み込めない\n"
    "ファイルか、読み書きできませんでした、2 = コマンドの誤り。\n";

// The largest file the format itself can describe: 32767 records of the longest name.
constexpr qint64 kFormatMaxBytes = 2 + qint64(32767) * (304 + 65535);
// A table of 301 rows of 152 fields is well under a megabyte; this leaves room for any
// spreadsheet's padding while keeping a wrong file from filling memory.
constexpr qint64 kMaxCsvBytes = qint64(64) << 20;

class Session {
public:
  explicit Session(const Printer& print) : print_(print) {}
  void out(const QString& s) { print_(Stream::Out, s + QLatin1Char('\n')); }
  void err(const QString& s) { print_(Stream::Err, s + QLatin1Char('\n')); }
  void usage(Stream to) { print_(to, QString::fromUtf8(kUsage)); }

private:
  const Printer& print_;
};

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

bool readWhole(Session& s, const QString& path, qint64 bound, QByteArray& bytes) {
  ApiLib::FileRead r = ApiLib::ReadRegularFile(path, bound);
  if (!r.ok()) {
    s.err(QStringLiteral("%1: 読めません: %2").arg(path, r.message(bound)));
    return false;
  }
  bytes = std::move(r.bytes);
  return true;
}

bool writeWhole(Session& s, const QString& path, const QByteArray& bytes) {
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
bool readHy3(Session& s, const QString& path, bool rescue, Hy3Reading& out) {
  const DataIo::FareFileRead file = DataIo::ReadFareFile(path);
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
  QByteArray whole;
  if (!readWhole(s, path, kFormatMaxBytes, whole)) return false;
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

// A table, judged by the board's load of the file it would become.
bool readTable(Session& s, const QString& path, FareCsv::Encoding enc,
               std::vector<DataIo::StopRecord>& records, QByteArray& hy3) {
  QByteArray bytes;
  if (!readWhole(s, path, kMaxCsvBytes, bytes)) return false;
  const FareCsv::ParseResult r = FareCsv::Parse(bytes, enc);
  if (!r.ok()) {
    s.err(QStringLiteral("%1: %2").arg(path, FareCsv::Describe(r.error)));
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

bool isHy3(const QString& path) { return path.endsWith(QLatin1String(".hy3"), Qt::CaseInsensitive); }

}  // namespace

int Run(const QStringList& args, const Printer& print) {
  if (!args.isEmpty() && args.first() == QLatin1String("gtfs")) return GtfsCommand::Run(args.mid(1), print);
  Session s(print);
  QString encodingName;
  QStringList plain;
  for (const QString& a : args) {
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      s.usage(Stream::Out);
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
    if (!readHy3(s, plain[0], /*rescue=*/true, r)) return 1;
    const auto outEnc = enc == FareCsv::Encoding::Sjis ? FareCsv::Encoding::Sjis : FareCsv::Encoding::Utf8;
    if (!writeWhole(s, plain[1], FareCsv::Write(r.records, outEnc))) return 1;
    s.out(QStringLiteral("%1 件の停留所を %2 に書きました").arg(r.records.size()).arg(plain[1]));
    return 0;
  }
  if (command == QLatin1String("to-hy3") && plain.size() == 2) {
    std::vector<DataIo::StopRecord> records;
    QByteArray hy3;
    if (!readTable(s, plain[0], enc, records, hy3)) return 1;
    if (!writeWhole(s, plain[1], hy3)) return 1;
    s.out(QStringLiteral("%1 件の停留所を %2 に書きました").arg(records.size()).arg(plain[1]));
    return 0;
  }
  if (command == QLatin1String("check") && plain.size() == 1) {
    const QString& path = plain[0];
    size_t stops = 0;
    int warnings = 0;
    if (isHy3(path)) {
      Hy3Reading r;
      if (!readHy3(s, path, /*rescue=*/false, r)) return 1;
      stops = r.records.size();
      warnings = r.warnings;
    } else {
      std::vector<DataIo::StopRecord> records;
      QByteArray hy3;
      if (!readTable(s, path, enc, records, hy3)) return 1;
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
