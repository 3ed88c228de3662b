// Under a dark desktop theme every caption and text of the console and the options dialog
// still stands out from what is painted behind it: no control sets one colour of a pair alone.
#include "BoardFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPalette>
#include <QStyle>

namespace {

QPalette DarkColours() {
  QPalette p;
  const QColor window(53, 53, 53), base(35, 35, 35), light(230, 230, 230);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, light);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, light);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, light);
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, light);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, r, QColor(128, 128, 128));
  return p;
}

struct DarkPalette : boardtest::BoardTest {
  QPalette before;
  void SetUp() override {
    before = QApplication::palette();
    QApplication::setPalette(DarkColours());
    BoardTest::SetUp();
  }
  void TearDown() override {
    BoardTest::TearDown();
    QApplication::setPalette(before);
  }
};

// The pixels inside the widget's frame that stand out from the colour most of it is painted.
int standingOut(QWidget* w) {
  const QImage whole = w->grab().toImage();
  QRect inside = w->contentsRect();
  if (qobject_cast<QAbstractButton*>(w)) inside = w->rect().adjusted(3, 3, -3, -3);
  const QImage image = whole.copy(inside);
  QMap<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) >= 40) ++n;
  return n;
}

QString shownText(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return QString();
}

void expectEveryTextStandsOut(QWidget* window) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || shownText(w).trimmed().isEmpty()) continue;
    if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
    SCOPED_TRACE(w->objectName().toStdString() + " " + shownText(w).toStdString());
    EXPECT_GE(standingOut(w), 3) << "its text does not stand out from its background";
  }
}

TEST_F(DarkPalette, ConsoleTextsStandOut) {
  // The keypad's route and section boxes hold what was typed.
  for (const char* k : {"CommandButton1_10", "CommandButton1_1", "CommandButton1_2",
                        "CommandButton1_11", "CommandButton1_3"})
    key(k)->click();
  ctl().show();
  QApplication::processEvents();
  for (const char* box : {"Label2_0", "Label2_2"}) {
    QWidget* w = ctl().findChild<QWidget*>(QLatin1String(box));
    ASSERT_NE(w, nullptr) << box;
    EXPECT_GE(standingOut(w), 12) << box << ": the typed digits do not show";
  }
  expectEveryTextStandsOut(&ctl());
}

TEST_F(DarkPalette, OptionDialogTextsStandOut) {
  frmOption& dlg = program->options();
  dlg.show();
  for (int page = 0; page < 6; ++page) {
    SCOPED_TRACE(page);
    dlg.findChild<QAbstractButton*>(QStringLiteral("Option1_%1").arg(page))->click();
    QApplication::processEvents();
    expectEveryTextStandsOut(&dlg);
  }
  dlg.hide();
}

TEST_F(DarkPalette, TheSelectedOptionsPageIsMarked) {
  frmOption& dlg = program->options();
  dlg.show();
  auto* page = dlg.findChild<QAbstractButton*>(QStringLiteral("Option1_2"));
  auto* other = dlg.findChild<QAbstractButton*>(QStringLiteral("Option1_3"));
  ASSERT_TRUE(page && other);
  page->click();
  QApplication::processEvents();
  const QImage selected = page->grab().toImage();
  other->click();
  QApplication::processEvents();
  const QImage unselected = page->grab().toImage();
  ASSERT_EQ(selected.size(), unselected.size());
  int apart = 0;
  for (int y = 0; y < selected.height(); ++y)
    for (int x = 0; x < selected.width(); ++x)
      apart += std::abs(qGray(selected.pixel(x, y)) - qGray(unselected.pixel(x, y))) >= 40;
  EXPECT_GE(apart, selected.height() * 3) << "the selected page looks like the others";
  dlg.hide();
}

}  // namespace
