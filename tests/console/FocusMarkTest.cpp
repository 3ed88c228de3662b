// The focus ring: painted in the highlight colour around whichever control holds the focus,
// the small masked keys and the scroll bars that the style leaves unmarked included, and gone
// while the window is not the active one.
#include "console/FocusMark.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Pixels of the ring's band (inside RingRect, outside the control) in the highlight colour.
int ringPixels(QWidget* window, QWidget* w) {
  const QImage shot = window->grab().toImage();
  const QColor hi = window->palette().color(QPalette::Active, QPalette::Highlight);
  const QRect ring = FocusMark::RingRect(w);
  const QRect inner = ring.adjusted(FocusMark::kWidth, FocusMark::kWidth, -FocusMark::kWidth,
                                    -FocusMark::kWidth);
  int n = 0;
  for (int y = ring.top(); y <= ring.bottom(); ++y)
    for (int x = ring.left(); x <= ring.right(); ++x)
      if (!inner.contains(x, y) && shot.rect().contains(x, y) && QColor(shot.pixel(x, y)) == hi) ++n;
  return n;
}

int bandSize(QWidget* w) {
  const QRect r = FocusMark::RingRect(w);
  return r.width() * r.height() - (r.width() - 2 * FocusMark::kWidth) * (r.height() - 2 * FocusMark::kWidth);
}

}  // namespace

TEST(FocusMark, RingsEveryKindOfControlThatHoldsTheFocus) {
  QWidget window;
  window.resize(300, 200);
  auto* button = new QPushButton(QStringLiteral("リセット"), &window);
  button->setGeometry(10, 10, 100, 26);
  auto* key = new QPushButton(QStringLiteral("7"), &window);  // a keypad key cut to its face
  key->setGeometry(130, 10, 30, 27);
  key->setMask(QRegion(2, 2, 26, 23));
  auto* bar = new QScrollBar(Qt::Horizontal, &window);
  bar->setGeometry(10, 60, 200, 17);
  bar->setFocusPolicy(Qt::StrongFocus);
  auto* list = new QListWidget(&window);
  list->addItems({QStringLiteral("0"), QStringLiteral("1")});
  list->setGeometry(10, 100, 30, 60);
  FocusMark mark(&window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(key),
                     static_cast<QWidget*>(bar), static_cast<QWidget*>(list)}) {
    SCOPED_TRACE(w->metaObject()->className());
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(mark.target(), w);
    EXPECT_EQ(ringPixels(&window, w), bandSize(w));
    for (QWidget* other : {static_cast<QWidget*>(button), static_cast<QWidget*>(bar)})
      if (other != w) EXPECT_EQ(ringPixels(&window, other), 0);
  }
  // The masked key's ring hugs its face, not the corners cut away.
  EXPECT_EQ(FocusMark::RingRect(key), QRect(130, 10, 26, 23).translated(2, 2).adjusted(-2, -2, 2, 2));

  // Another window active: no ring, as no style marks the focus of an inactive window.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(mark.target(), nullptr);
  EXPECT_EQ(ringPixels(&window, list), 0);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(mark.target(), list);

  // A control that is hidden leaves no ring behind.
  button->setFocus();
  QCoreApplication::processEvents();
  button->hide();
  QCoreApplication::processEvents();
  EXPECT_NE(mark.target(), button);
  EXPECT_EQ(ringPixels(&window, button), 0);
}
