// GtfsCommand: "hy3csv gtfs": list a feed's routes and patterns, or import one trip as a
// route's fare data and announcement tape.
#pragma once

#include "route/Hy3Csv.h"

#include <QString>
#include <QStringList>

// The usage lines hy3csv prints for this command, as a literal so its usage text can take it in.
#define K31_GTFS_COMMAND_USAGE                                                                              \
  "  hy3csv gtfs フィード --list\n"                                                                       \
  "      GTFS-JP のフィード (.zip またはフォルダー) の系統と停留所の並び (パターン) を一覧にします。\n"      \
  "  hy3csv gtfs フィード --trip 便ID --route-no 系統番号 [--stops A-B] [--out フォルダー] [--strict]\n"   \
  "      便を系統の運賃データ (系統番号.hy3) と放送用データ (系統番号Tp.csv) にします。\n"                   \
  "      --stops は便の A 番目から B 番目の停留所だけ、--strict は運賃のない組み合わせを誤りにします。\n"

namespace GtfsCommand {

// args are what follows "gtfs". Exit status as hy3csv's other commands: 0 done, 1 the feed or
// the import failed (or a file could not be written), 2 the command line is wrong.
int Run(const QStringList& args, const Hy3Csv::Printer& print);

}  // namespace GtfsCommand
