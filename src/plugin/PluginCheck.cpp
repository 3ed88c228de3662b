// PluginCheck: each file through the bridge's own reader, every problem on its own line.
#include "plugin/PluginCheck.h"

#include "plugin/SeirikenPlugin.h"

namespace PluginCheck {

namespace {

const char* const kUsage =
    "使い方:\n"
    "  plgcheck ファイル.4SP [ファイル.4SP ...]\n"
    "      整理券プラグインを表示器と同じように読み、問題をすべて行番号つきで示します。\n"
    "  plgcheck --version\n"
    "      版を示します。\n"
    "\n"
    "終了コード: 0 = 表示器が読み込めます (注意が出ることがあります)、1 = 読み込めない\n"
    "ファイルがあります、2 = コマンドの誤り。書き方は docs/plugin-format.md にあります。\n";

}  // namespace

int Run(const QStringList& args, const Printer& print) {
  QStringList files;
  for (const QString& a : args) {
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      print(Stream::Out, QString::fromUtf8(kUsage));
      return 0;
    }
    if (a == QLatin1String("--version")) {
      print(Stream::Out, QStringLiteral("plgcheck %1.%2.%3\n").arg(K31_VERSION_MAJOR).arg(K31_VERSION_MINOR).arg(K31_VERSION_PATCH));
      return 0;
    }
    if (a.startsWith(QLatin1String("--"))) {
      print(Stream::Err, QStringLiteral("「%1」というオプションはありません\n").arg(a));
      print(Stream::Err, QString::fromUtf8(kUsage));
      return 2;
    }
    files << a;
  }
  if (files.isEmpty()) {
    print(Stream::Err, QString::fromUtf8(kUsage));
    return 2;
  }
  int status = 0;
  for (const QString& path : files) {
    Seiriken::ClearCache();  // an edited file is read again, whatever its time stamp says
    const Seiriken::ParseResult r = Seiriken::Load(path);
    int errors = 0, warnings = 0;
    for (const Seiriken::Problem& p : r.problems) {
      (p.warning ? warnings : errors) += 1;
      print(p.warning ? Stream::Out : Stream::Err,
            QStringLiteral("%1: %2\n").arg(path, Seiriken::Describe(p)));
    }
    if (r.plugin) {
      const PlgInfo& in = r.plugin->info;
      const QString size = QStringLiteral("整理券 %1 × %2 twips").arg(in.PrevWidth).arg(in.PrevHeight);
      print(Stream::Out, warnings > 0
                             ? QStringLiteral("%1: 表示器で読み込めます（%2、注意 %3 件）\n").arg(path, size).arg(warnings)
                             : QStringLiteral("%1: 表示器で読み込めます（%2）\n").arg(path, size));
    } else {
      status = 1;
      print(Stream::Err, QStringLiteral("%1: 表示器はこのプラグインを読み込みません（エラー %2 件）\n")
                             .arg(path).arg(errors));
    }
  }
  return status;
}

}  // namespace PluginCheck
