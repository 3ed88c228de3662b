// run.sh as a user runs it on a fresh checkout: what it builds and starts. The real script runs
// in a copy of the tree, with a `cmake` of the test's own on the PATH that only records what it
// was asked to build and leaves a program in build/ for each target named, so the test sees
// which programs a user has once the script is done, without a build of minutes.
#include "install/ProcessSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using processsupport::Ran;

bool WriteExecutable(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(text);
  f.close();
  return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The programs the README has the user run from build/ with arguments ("build/hy3csv gtfs ...").
QStringList ProgramsTheReadmeRuns() {
  const QString readme = ReadText(QStringLiteral(K31_SOURCE_DIR "/README.md"));
  static const QRegularExpression command(QStringLiteral("build/([A-Za-z0-9_]+) "));
  QStringList names;
  for (auto it = command.globalMatch(readme); it.hasNext();) {
    const QString name = it.next().captured(1);
    if (!names.contains(name)) names << name;
  }
  return names;
}

TEST(RunScript, BuildsTheBoardAndTheToolsTheReadmeUsesButNotTheTests) {
  const QStringList wanted = ProgramsTheReadmeRuns();
  ASSERT_TRUE(wanted.contains(QStringLiteral("hy3csv"))) << wanted.join(' ').toStdString();
  ASSERT_TRUE(wanted.contains(QStringLiteral("plgcheck"))) << wanted.join(' ').toStdString();

  QTemporaryDir tree, bin;
  const QString root = tree.path();
  ASSERT_TRUE(QFile::copy(QStringLiteral(K31_SOURCE_DIR "/run.sh"), root + QStringLiteral("/run.sh")));
  // Everything this machine needs is installed: setup.sh is not what is under test.
  ASSERT_TRUE(WriteExecutable(root + QStringLiteral("/setup.sh"), "exit 0\n"));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/data/sample")));
  const QString log = root + QStringLiteral("/cmake.log");
  // Each program it "builds" records that it ran, with its arguments.
  ASSERT_TRUE(WriteExecutable(bin.path() + QStringLiteral("/cmake"), QByteArrayLiteral(R"(#!/bin/bash
echo "cmake $*" >> "$K31_RUN_LOG"
if [ "$1" = "--build" ]; then
  dir=$2; shift 2
  seen=0
  for a in "$@"; do
    if [ "$seen" = 1 ]; then
      printf '#!/bin/bash\necho "ran %s $*" >> "$K31_RUN_LOG"\n' "$a" > "$dir/$a"
      chmod +x "$dir/$a"
    fi
    [ "$a" = "--target" ] && seen=1
  done
  [ "$seen" = 1 ] || echo "everything" >> "$K31_RUN_LOG"
elif [ "$1" = "-S" ]; then
  mkdir -p "$4"
fi
exit 0
)")));

  QTemporaryDir home;
  QProcessEnvironment env = processsupport::BareEnvironment(home.path());
  env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
  env.insert(QStringLiteral("K31_RUN_LOG"), log);
  const Ran r = processsupport::Run(QStringLiteral("bash"), {root + QStringLiteral("/run.sh")}, env, 30000, home.path());
  ASSERT_TRUE(r.exitedWith(0)) << r.describe().toStdString();

  const QString ran = ReadText(log);
  // Every program the README has the user run next is there once the script is done.
  for (const QString& program : wanted)
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/build/") + program).isExecutable())
        << program.toStdString() << " is not built by run.sh:\n" << ran.toStdString();
  // The tests and benchmarks are not built, not even by building everything.
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/build/k31_tests"))) << ran.toStdString();
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/build/k31_bench"))) << ran.toStdString();
  EXPECT_FALSE(ran.contains(QStringLiteral("everything"))) << ran.toStdString();
  // And it goes on to write the first settings and start the board, from the sample folder.
  EXPECT_TRUE(ran.contains(QStringLiteral("ran k31_sample_settings ../../build/K31_000.in4"))) << ran.toStdString();
  EXPECT_TRUE(ran.trimmed().endsWith(QStringLiteral("ran K31_000"))) << ran.toStdString();
}

}  // namespace
