// Runs one desktop scenario (tests/desktop/*.py): the real program under a private X server and
// session bus, driven from outside. The scenario's exit status says passed, failed or skipped.
#pragma once

#include "route/FareFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace desktoptest {

constexpr int kSkipped = 77;

struct Outcome {
  int status = -1;
  QString output;  // what the scenario printed, both streams
};

// The program under test: the executable built beside the test runner.
inline QString ProgramPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("K31_000"));
}

// Runs script's scenario with the program started in dataDir; work is the scenario's own folder
// for the program copy, its home and the logs.
// extra goes on the scenario's command line (--env NAME=VALUE, --window-manager ...).
inline Outcome RunScenario(const QString& script, const QString& scenario, const QString& dataDir,
                           const QString& work, int timeoutMs = 120000, const QStringList& extra = {}) {
  Outcome out;
  // Debian's interpreter: the accessibility bindings are a Debian package.
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"),
                                                        {QStringLiteral("/usr/bin")});
  if (python.isEmpty()) {
    out.output = QStringLiteral("/usr/bin/python3 is missing: run setup.sh");
    return out;
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setWorkingDirectory(QStringLiteral(K31_SOURCE_DIR "/tests/desktop"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  p.start(python, QStringList{QStringLiteral(K31_SOURCE_DIR "/tests/desktop/") + script, scenario,
                   QStringLiteral("--program"), ProgramPath(), QStringLiteral("--work"), work,
                   QStringLiteral("--data"), dataDir} + extra);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    out.output = QStringLiteral("the scenario did not finish in time\n") +
                 QString::fromUtf8(p.readAll());
    return out;
  }
  out.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  out.output = QString::fromUtf8(p.readAll());
  return out;
}

// The scenarios' usual board: route 34 of three stops in a fare folder of its own.
inline Outcome RunOnRoute34(const QString& script, const QString& scenario) {
  if (!QFileInfo(ProgramPath()).isExecutable())
    return {-1, QStringLiteral("the program is not built beside the tests: ") + ProgramPath()};
  consoletest::FareDir data;
  data.writeStops(QStringLiteral("34"), 3);
  QTemporaryDir work;
  if (!work.isValid()) return {-1, QStringLiteral("no temporary folder for the scenario")};
  return RunScenario(script, scenario, data.path(), work.path());
}

}  // namespace desktoptest

// Passes, skips with the scenario's reason, or fails with everything it said.
#define K31_EXPECT_SCENARIO(outcome)                                                  \
  do {                                                                                \
    const desktoptest::Outcome& o_ = (outcome);                                       \
    if (o_.status == desktoptest::kSkipped) GTEST_SKIP() << o_.output.toStdString();  \
    EXPECT_EQ(o_.status, 0) << o_.output.toStdString();                               \
  } while (0)
