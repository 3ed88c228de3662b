// The busy wait keeps windows painting but swallows what the operator does meanwhile.
#include "support/ApiLib.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(WaitPainting, RunsTimersButIgnoresClicks) {
  QPushButton button(QStringLiteral("押す"));
  button.show();
  int clicks = 0, ticks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    QTest::mouseClick(&button, Qt::LeftButton);  // the operator tries during the wait
  });
  timer.start(10);
  QElapsedTimer elapsed;
  elapsed.start();
  ApiLib::WaitPainting(120);
  EXPECT_GE(elapsed.elapsed(), 115);
  EXPECT_GT(ticks, 2);
  EXPECT_EQ(clicks, 0);
  timer.stop();
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);  // input works again afterwards
}

TEST(WaitPainting, WaitUntilReturnsWhenDone) {
  int polls = 0;
  QElapsedTimer elapsed;
  elapsed.start();
  ApiLib::waiter().waitUntil([&] { return ++polls >= 3; }, 5000);
  EXPECT_LT(elapsed.elapsed(), 2000);
}
