// The command-line tools as real processes, the way a route author or a test script calls them
// from a shell: "-" for the standard streams, --version and --help, what `check` says of a file
// that is no fare table, and that nothing but the file asked for lands in the working folder.
#include "install/ProcessSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using processsupport::Ran;

QByteArray Sample(const char* name) {
  QFile f(QStringLiteral(K31_SOURCE_DIR "/data/sample/") + QString::fromLatin1(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ToolRow {
  const char* name;
  const char* program;       // in the build folder
  QStringList args;          // "@12.hy3" names a sample file
  const char* input;         // a sample fed to the standard input ("" for none)
  int exitCode;
  const char* outIs;         // the standard output is exactly this sample's bytes ("" to skip)
  const char* outHas;        // ... or holds this text ("" to skip)
  const char* errHas;
  QStringList filesLeft;     // in the working folder afterwards
};

class ToolProcess : public testing::TestWithParam<ToolRow> {};

TEST_P(ToolProcess, RunsAsFromAShell) {
  const ToolRow& row = GetParam();
  QTemporaryDir work, home;
  QStringList args;
  for (const QString& a : row.args)
    args << (a.startsWith(QLatin1Char('@')) ? QStringLiteral(K31_SOURCE_DIR "/data/sample/") + a.mid(1) : a);
  // No display: the tools that do not show anything must not need one.
  const QProcessEnvironment env = processsupport::BareEnvironment(home.path());
  const Ran r = processsupport::Run(QStringLiteral(K31_BUILD_DIR "/") + QString::fromLatin1(row.program), args, env,
                                    30000, work.path(), *row.input ? Sample(row.input) : QByteArray());
  EXPECT_TRUE(r.exitedWith(row.exitCode)) << r.describe().toStdString();
  if (*row.outIs) EXPECT_TRUE(r.out == Sample(row.outIs)) << r.out.left(200).toStdString();
  if (*row.outHas) EXPECT_TRUE(QString::fromUtf8(r.out).contains(QString::fromUtf8(row.outHas))) << r.describe().toStdString();
  if (*row.errHas) EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(row.errHas))) << r.describe().toStdString();
  EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), row.filesLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ToolProcess,
    testing::Values(
        // The table goes to the standard output, the report out of its way.
        ToolRow{"ToCsvOnStdout", "hy3csv", {"to-csv", "@12.hy3", "-"}, "", 0, "12.csv", "", "11 件の停留所を 標準出力 に書きました", {}},
        ToolRow{"ToHy3FromStdin", "hy3csv", {"to-hy3", "-", "12.hy3"}, "12.csv", 0, "", "11 件の停留所を 12.hy3 に書きました", "", {"12.hy3"}},
        ToolRow{"ToHy3ThroughAPipe", "hy3csv", {"to-hy3", "-", "-"}, "12.csv", 0, "12.hy3", "", "", {}},
        ToolRow{"CheckFareDataOnStdin", "hy3csv", {"check", "-"}, "12.hy3", 0, "", "標準入力: 11 件の停留所、表示器で読み込めます", "", {}},
        ToolRow{"CheckTableOnStdin", "hy3csv", {"check", "-"}, "12.csv", 0, "", "標準入力: 11 件の停留所", "", {}},
        ToolRow{"EmptyStdin", "hy3csv", {"to-csv", "-", "out.csv"}, "", 1, "", "", "標準入力", {}},
        // An announcement tape reads as a table of 12 "stops": it is named for what it is.
        ToolRow{"CheckTape", "hy3csv", {"check", "@12Tp.csv"}, "", 1, "", "", "放送用データ (<系統>Tp.csv) のようです: 12 件の放送文", {}},
        ToolRow{"TapeToFareData", "hy3csv", {"to-hy3", "@12Tp.csv", "12.hy3"}, "", 1, "", "", "運賃の表ではありません", {}},
        ToolRow{"TapeOnStdin", "hy3csv", {"check", "-"}, "12Tp.csv", 1, "", "", "放送用データ", {}},
        ToolRow{"Hy3csvVersion", "hy3csv", {"--version"}, "", 0, "", "hy3csv 1.0.0", "", {}},
        ToolRow{"PlgcheckVersion", "plgcheck", {"--version"}, "", 0, "", "plgcheck 1.0.0", "", {}},
        ToolRow{"SampleSettingsHelp", "k31_sample_settings", {"--help"}, "", 0, "", "使い方: k31_sample_settings", "", {}},
        ToolRow{"SampleSettingsUnknownOption", "k31_sample_settings", {"--frobnicate"}, "", 2, "", "", "使い方", {}},
        // Without any display it still writes the file a first start reads.
        ToolRow{"SampleSettingsWithoutDisplay", "k31_sample_settings", {"K31_000.in4"}, "", 0, "", "", "", {"K31_000.in4"}},
        ToolRow{"XshotHelp", "k31_xshot", {"--help"}, "", 0, "", "使い方: k31_xshot", "", {}},
        ToolRow{"XshotUnknownOption", "k31_xshot", {"--frobnicate"}, "", 2, "", "", "使い方", {}}),
    [](const testing::TestParamInfo<ToolRow>& info) { return std::string(info.param.name); });

}  // namespace
