// GtfsCommand: "hy3csv gtfs": list a feed's routes and patterns, or import one trip as a
// route's fare data and announcement tape.
#pragma once

#include "route/Hy3Csv.h"

#include <QString>
#include <QStringList>

// The usage lines hy3csv prints for this command, as a literal so its usage text can take it in.
#define K31_GTFS_COMMAND_USAGE                                                                              \
  "  hy3csv gtfs フィード --list [--route 系統ID]\n"                                                       \
  "      GTFS-JP のフィード (.zip またはフォルダー) の系統と停留所の並び (パターン) を、行き先、運行日、\n"  \
  "      始発の停留所の発車時刻とともに一覧にします。\n"                                                     \
  "  hy3csv gtfs フィード --trip 便ID --route-no 系統番号 [--stops A-B] [--out フォルダー] [--strict]\n"   \
  "                       [--force] [--mkdir]\n"                                                           \
  "      便を系統の運賃データ (系統番号.hy3)、放送用データ (系統番号Tp.csv)、時刻表 (系統番号.times.csv)\n" \
  "      と取り込み元の記録 (系統番号.source.txt) にします。\n"                                              \
  "      --stops は便の A 番目から B 番目の停留所だけ、--strict は運賃のない組み合わせを誤りにします。\n"    \
  "      --force はある系統のファイルを置き換え、--mkdir はない出力先のフォルダーを作ります。\n"             \
  "  hy3csv gtfs フィード --route 系統ID --at 時:分 [--date 年-月-日] --route-no 系統番号 [...]\n"          \
  "      その日 (省略すると今日) にその時刻に始発の停留所を出る便 (なければ次の便) を取り込みます。\n"      \
  "  hy3csv gtfs フィード --all [--route 系統ID] [--numbers ファイル] [--out フォルダー] [--strict]\n"      \
  "                       [--force] [--mkdir]\n"                                                           \
  "      すべてのパターンを 1 パターン 1 系統で取り込みます。系統番号は対応表 (既定は出力先の\n"             \
  "      gtfs-numbers.csv) にあればその番号、なければ新しい番号を付けて対応表に書き足します。\n"

namespace GtfsCommand {

// args are what follows "gtfs". Exit status as hy3csv's other commands: 0 done, 1 the feed or
// the import failed (or a file could not be written), 2 the command line is wrong.
int Run(const QStringList& args, const Hy3Csv::Printer& print);

}  // namespace GtfsCommand
