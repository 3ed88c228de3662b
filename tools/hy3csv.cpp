// hy3csv: converts a route's fare data file (*.hy3) to a CSV table and back, checking what it
// reads, so routes can be kept in a spreadsheet.
#include "console/DataIo.h"
#include "console/FareCsv.h"
#include "gtfs/GtfsCommand.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace {

void err(const QString& s) { std::fputs((s + QLatin1Char('\n')).toLocal8Bit().constData(), stderr); }
void out(const QString& s) { std::fputs((s + QLatin1Char('\n')).toLocal8Bit().constData(), stdout); }

const char* const kUsage =
    "使い方:\n"
    "  hy3csv to-csv 入力.hy3 出力.csv [--encoding=utf8|sjis]\n"
    "      運賃データを CSV にします (既定は UTF-8、BOM 付き)。\n"
    "  hy3csv to-hy3 入力.csv 出力.hy3 [--encoding=auto|utf8|sjis]\n"
    "      CSV を運賃データにします (既定は文字コードを自動判別)。\n"
    "  hy3csv check ファイル(.hy3 または .csv) [--encoding=auto|utf8|sjis]\n"
    "      読めるかどうかだけを調べます。\n"
    K31_GTFS_COMMAND_USAGE
    "\n"
    "CSV は 1 行が 1 停留所 (運行順): 停留所名, 整理券番号, データ列1 … データ列150。\n"
    "データ列1～50 はその停留所での整理券番号ごとの運賃です。先頭の行の最初の欄が\n"
    "「停留所名」ならその行は見出しとして読み飛ばします。足りない列と空欄は 0 です。\n";

bool readAll(const QString& path, QByteArray& bytes, qint64 limit) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    err(QStringLiteral("%1 を開けません: %2").arg(path, f.errorString()));
    return false;
  }
  bytes = f.read(limit);
  if (f.error() != QFileDevice::NoError) {
    err(QStringLiteral("%1 を読めません: %2").arg(path, f.errorString()));
    return false;
  }
  if (!f.atEnd()) {
    err(QStringLiteral("%1 は大きすぎます (%2 バイトまで)").arg(path).arg(limit));
    return false;
  }
  return true;
}

// Written whole or not at all: a failed run never leaves half a file behind.
bool writeAll(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    err(QStringLiteral("%1 に書き込めません: %2").arg(path, f.errorString()));
    return false;
  }
  return true;
}

QString describe(const DataIo::FareFileProblem& p) {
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
      return QStringLiteral("停留所が多すぎます");
    default:
      return QStringLiteral("読めません");
  }
}

// Reads a fare data file; counts above the board's 301 are read but reported.
bool readHy3(const QString& path, std::vector<DataIo::StopRecord>& records) {
  QByteArray bytes;
  if (!readAll(path, bytes, qint64(32767) * (304 + 65535) + 2)) return false;
  const DataIo::DecodedFareData d = DataIo::DecodeFareData(bytes, 32767);
  if (!d.problem.ok()) {
    err(QStringLiteral("%1: %2").arg(path, describe(d.problem)));
    return false;
  }
  if (d.count <= 0) {
    err(QStringLiteral("%1: データの数が %2 です (1 以上が必要です)").arg(path).arg(d.count));
    return false;
  }
  if (d.count > DataIo::kTableRecords)
    err(QStringLiteral("%1: 注意: 停留所が %2 件あります。表示器が読めるのは %3 件までです")
            .arg(path).arg(d.count).arg(DataIo::kTableRecords));
  records = d.records;
  return true;
}

bool readCsv(const QString& path, FareCsv::Encoding enc, std::vector<DataIo::StopRecord>& records) {
  QByteArray bytes;
  if (!readAll(path, bytes, qint64(64) << 20)) return false;
  const FareCsv::ParseResult r = FareCsv::Parse(bytes, enc);
  if (!r.ok()) {
    err(QStringLiteral("%1: %2").arg(path, FareCsv::Describe(r.error)));
    return false;
  }
  records = r.records;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (!args.isEmpty() && args.first() == QLatin1String("gtfs"))
    return gtfs::RunCommand(args.mid(1), {out, err});
  QString encodingName;
  QStringList plain;
  for (const QString& a : args) {
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      std::fputs(kUsage, stdout);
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
    err(QStringLiteral("文字コード「%1」は使えません (auto, utf8, sjis)").arg(encodingName));
    return 2;
  }
  if (plain.isEmpty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const QString command = plain.takeFirst();
  std::vector<DataIo::StopRecord> records;
  if (command == QLatin1String("to-csv") && plain.size() == 2) {
    if (!readHy3(plain[0], records)) return 1;
    const auto outEnc = enc == FareCsv::Encoding::Sjis ? FareCsv::Encoding::Sjis : FareCsv::Encoding::Utf8;
    if (!writeAll(plain[1], FareCsv::Write(records, outEnc))) return 1;
    out(QStringLiteral("%1 件の停留所を %2 に書きました").arg(records.size()).arg(plain[1]));
    return 0;
  }
  if (command == QLatin1String("to-hy3") && plain.size() == 2) {
    if (!readCsv(plain[0], enc, records)) return 1;
    DataIo::FareFileProblem problem;
    const QByteArray bytes = DataIo::EncodeFareData(records, &problem);
    if (!problem.ok()) {
      err(QStringLiteral("%1: %2").arg(plain[0], describe(problem)));
      return 1;
    }
    if (!writeAll(plain[1], bytes)) return 1;
    out(QStringLiteral("%1 件の停留所を %2 に書きました").arg(records.size()).arg(plain[1]));
    return 0;
  }
  if (command == QLatin1String("check") && plain.size() == 1) {
    const bool csv = plain[0].endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (!(csv ? readCsv(plain[0], enc, records) : readHy3(plain[0], records))) return 1;
    out(QStringLiteral("%1: %2 件の停留所、問題ありません").arg(plain[0]).arg(records.size()));
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
