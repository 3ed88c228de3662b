// The painted face of a digit cell: unlit eights everywhere, lit segments right-aligned.
#include "controls/DegitFace.h"
#include "controls/M_Degit.h"
#include "support/KVP4Res.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QColor kBack(128, 128, 128), kUnlit(150, 150, 150), kLit(248, 210, 114);

// Counts the pixels of one digit position that are nearer the lit colour than anything else.
int litPixels(const QImage& face, int position, int keta) {
  const int w = face.width() / keta;
  int n = 0;
  for (int y = 0; y < face.height(); ++y)
    for (int x = position * w; x < (position + 1) * w; ++x) {
      const QColor c = face.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 180 && c.blue() < 140) ++n;
    }
  return n;
}

int unlitPixels(const QImage& face, int position, int keta) {
  const int w = face.width() / keta;
  int n = 0;
  for (int y = 0; y < face.height(); ++y)
    for (int x = position * w; x < (position + 1) * w; ++x)
      if (face.pixelColor(x, y) == kUnlit) ++n;
  return n;
}

}  // namespace

TEST(DegitFace, FareLightsTheRightHandPositionsOverUnlitEights) {
  M_Degit cell;
  cell.loadDesign(4);
  cell.setValue(120);
  const QImage face = cell.face();
  ASSERT_EQ(face.size(), QSize(52, 20));
  EXPECT_EQ(face.pixelColor(0, 0), kBack);
  EXPECT_EQ(litPixels(face, 0, 4), 0);
  EXPECT_GT(unlitPixels(face, 0, 4), 30);       // the unlit "8" shows through
  EXPECT_GT(litPixels(face, 1, 4), 5);          // "1"
  EXPECT_GT(litPixels(face, 2, 4), litPixels(face, 1, 4));  // "2" lights more than "1"
  EXPECT_GT(litPixels(face, 3, 4), litPixels(face, 2, 4));  // "0" lights six segments
}

TEST(DegitFace, ShiftLeavesTheRightMostPositionUnlit) {
  M_Degit cell;
  cell.loadDesign(4);
  cell.setShift(1);
  cell.setValue(120);
  EXPECT_GT(litPixels(cell.face(), 0, 4), 0);
  EXPECT_EQ(litPixels(cell.face(), 3, 4), 0);
}

TEST(DegitFace, LitEightCoversTheUnlitEightExactly) {
  M_Degit cell;
  cell.loadDesign(4);
  cell.ResetDegit(true);
  for (int pos = 0; pos < 4; ++pos) EXPECT_EQ(unlitPixels(cell.face(), pos, 4), 0) << pos;
}

TEST(DegitFace, ColoursAndStylesChangeTheFace) {
  M_Degit cell;
  cell.loadDesign(4);
  cell.setValue(8);
  const QImage a = cell.face();
  cell.setDegitStyle(1);
  const QImage b = cell.face();
  cell.setDegitStyle(2);
  const QImage c = cell.face();
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  cell.setBackColor(0x000000);
  EXPECT_EQ(cell.face().pixelColor(0, 0), QColor(0, 0, 0));
  cell.setBaseForeColor(0x0000FF);  // red in BGR
  bool red = false;
  for (int y = 0; y < 20 && !red; ++y)
    for (int x = 0; x < 13 && !red; ++x) red = cell.face().pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_TRUE(red);
}

TEST(DegitFace, SurvivesCoveringBecauseItIsAPersistentImage) {
  M_Degit cell;
  cell.loadDesign(4);
  cell.setValue(350);
  const QImage before = cell.grab().toImage();
  cell.hide();
  cell.show();
  cell.repaint();
  EXPECT_EQ(cell.grab().toImage(), before);
  EXPECT_EQ(before.convertToFormat(QImage::Format_RGB32), cell.face());
}

TEST(DegitFace, SegmentTableCoversDigitsMinusAndBlank) {
  EXPECT_EQ(SegmentMask(u'8'), 0x7F);
  EXPECT_EQ(SegmentMask(u' '), 0);
  EXPECT_EQ(SegmentMask(u'-'), 0x40);
  EXPECT_EQ(SegmentMask(u'1'), 0x06);
  EXPECT_EQ(SegmentMask(QChar(0xFF17)), SegmentMask(u'7'));
  EXPECT_EQ(SegmentMask(u'E'), 0x79);
  EXPECT_EQ(SegmentMask(QChar(0x99C5)), 0);  // a kanji lights nothing
}

TEST(DegitCell, ShowSetDlgTakesTheDialogsValuesUnclampedAndReturnsItsResult) {
  testsupport::Stubs stubs;
  M_Degit cell;
  cell.loadDesign(4);
  cell.setValue(5);
  stubs.dialogs.onDigit = [](int16_t keta, int16_t& z, int16_t& s, int16_t& f) {
    EXPECT_EQ(keta, 4);
    z = 1;
    s = 9;  // the cell takes what the dialog says
    f = 2;
    return 7;
  };
  EXPECT_EQ(cell.ShowSetDlg(), 7);
  EXPECT_EQ(cell.ZeroMode(), 1);
  EXPECT_EQ(cell.Shift(), 9);
  EXPECT_EQ(cell.FillZero(), 2);
  EXPECT_FALSE(cell.changedProperties().contains(QStringLiteral("Shift")));
}

TEST(DegitCell, ExposesItsShownTextToScreenReaders) {
  M_Degit cell;
  cell.loadDesign(4);
  cell.setAccessibleName(QStringLiteral("運賃 7"));
  cell.setValue(230);
  QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(&cell);
  ASSERT_NE(acc, nullptr);
  EXPECT_EQ(acc->text(QAccessible::Name), QStringLiteral("運賃 7"));
  EXPECT_EQ(acc->text(QAccessible::Value), QStringLiteral("230"));
  // The bus carries text, not a bare value: the shown digits go out through a text interface.
  QAccessibleTextInterface* text = acc->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 3);
  EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("230"));
  EXPECT_EQ(text->text(1, 2), QStringLiteral("3"));
  cell.setValue(QString());
  EXPECT_EQ(text->characterCount(), 0);
}
