// A packager's build: -DBUILD_TESTING=OFF configures the program, its tools, the icons and the
// manual pages with neither GoogleTest nor Google Benchmark nor Python to be found, and leaves
// the tests and benchmarks out.
#include "install/ProcessSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using processsupport::Ran;

TEST(PackagerBuild, ConfiguresWithoutTheTestPackages) {
  QTemporaryDir build;
  const auto env = QProcessEnvironment::systemEnvironment();
  const Ran configured = processsupport::Run(
      QStringLiteral(K31_CMAKE_COMMAND),
      {QStringLiteral("-S"), QStringLiteral(K31_SOURCE_DIR), QStringLiteral("-B"), build.path(), QStringLiteral("-G"),
       QStringLiteral("Ninja"), QStringLiteral("-DCMAKE_BUILD_TYPE=RelWithDebInfo"), QStringLiteral("-DBUILD_TESTING=OFF"),
       // As on a machine that has none of them.
       QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"), QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"),
       QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON")},
      env, 240000);
  ASSERT_TRUE(configured.exitedWith(0)) << configured.describe().toStdString();
  const Ran targets = processsupport::Run(QStringLiteral("ninja"), {QStringLiteral("-C"), build.path(), QStringLiteral("-t"),
                                                                   QStringLiteral("targets"), QStringLiteral("all")},
                                          env);
  ASSERT_TRUE(targets.exitedWith(0)) << targets.describe().toStdString();
  for (const char* wanted : {"K31_000:", "hy3csv:", "plgcheck:", "man/K31_000.1.gz:", "doc/README.md:"})
    EXPECT_TRUE(targets.out.contains(wanted)) << wanted;
  for (const char* unwanted : {"k31_tests:", "k31_bench:"})
    EXPECT_FALSE(targets.out.contains(unwanted)) << unwanted;
}

}  // namespace
