// Numbering of the ticket-number labels above the fare cells, for every mode.
#include "app/Program.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/mdlK31_000.h"
#include "support/Fonts.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <map>
#include <gtest/gtest.h>

namespace {

class Recorder : public mdlK31_000::LabelSink {
public:
  void setCaption(int label, const QString& text) override { captions[label] = text; }
  void setFont(int label, const QString& face) override { fonts[label] = face; }
  std::map<int, QString> captions, fonts;
};

struct ModeCase {
  int16_t mode, zeroPad;
  const char* label1;  // nullptr: label 1 not captioned
  const char* label2;
  const char* label11;
  const char* label50;
  bool gothicLabel1;
};

}  // namespace

TEST(TicketLabels, EveryModeNumbersAsTheBoardDoes) {
  const ModeCase cases[] = {
      {0, 0, "１", "２", "１１", "５０", false},
      {1, 1, "００", "０１", "１０", "４９", false},
      {2, 0, "な し", "１", "１０", "４９", true},
      {3, 0, "な し", "２", "１１", "５０", true},
      {4, 0, "無 券", "１", "１０", "４９", true},
      {5, 1, "無 券", "０２", "１１", "５０", true},
      {6, 0, "券なし", "１", "１０", "４９", true},
      {7, 0, "券なし", "２", "１１", "５０", true},
      {8, 0, "券無し", "１", "１０", "４９", true},
      {9, 0, "券無し", "２", "１１", "５０", true},
      {10, 0, "", "１", "１０", "４９", true},
      {11, 0, "", "２", "１１", "５０", true},
  };
  for (const auto& c : cases) {
    Recorder r;
    mdlK31_000::NumberLabels(r, c.mode, c.zeroPad);
    EXPECT_EQ(r.captions[1], QString::fromUtf8(c.label1)) << c.mode;
    EXPECT_EQ(r.captions[2], QString::fromUtf8(c.label2)) << c.mode;
    EXPECT_EQ(r.captions[11], QString::fromUtf8(c.label11)) << c.mode;
    EXPECT_EQ(r.captions[50], QString::fromUtf8(c.label50)) << c.mode;
    EXPECT_EQ(r.fonts[1], c.gothicLabel1 ? Fonts::PGothic : Fonts::DigitFace) << c.mode;
    EXPECT_EQ(r.fonts.size(), 1u) << c.mode;  // labels 2..50 keep the design font
  }
}

TEST(TicketLabels, ModesOutsideTheListNumberNothing) {
  Recorder below;
  mdlK31_000::NumberLabels(below, -1, 0);
  EXPECT_TRUE(below.captions.empty());
  EXPECT_EQ(below.fonts[1], Fonts::DigitFace);
  Recorder above;
  mdlK31_000::NumberLabels(above, 12, 0);
  EXPECT_EQ(above.captions.size(), 1u);
  EXPECT_EQ(above.captions[1], QString());
  EXPECT_EQ(above.fonts[1], Fonts::PGothic);
}

TEST(TicketLabels, SwitchingBackRestoresTheDigitFontOnThePanel) {
  testsupport::Stubs stubs;
  testsupport::LampTestClock rideClock;
  Program program(&rideClock.clock);
  rideClock.follow(program.ride());
  program.Start();
  QLabel* first = program.panel().lblSeiriNum(1);
  mdlK31_000::SeirikenNumSet(program.panel(), 4, 0);
  EXPECT_EQ(first->text(), QStringLiteral("無 券"));
  EXPECT_EQ(first->font().family(), Fonts::PGothic);
  mdlK31_000::SeirikenNumSet(program.panel(), 0, 0);
  EXPECT_EQ(first->text(), QStringLiteral("１"));
  EXPECT_EQ(first->font().family(), Fonts::DigitFace);
  EXPECT_EQ(program.panel().lblSeiriNum(50)->text(), QStringLiteral("５０"));
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
}

// A screen reader names each fare by the number shown above it, not by its position.
TEST(TicketLabels, FareCellsAreNamedByTheLabelAboveThem) {
  testsupport::Stubs stubs;
  Program program;
  program.Start();
  const struct {
    int16_t mode, zeroPad;
    const char* cell1;
    const char* cell2;
    const char* cell50;
  } rows[] = {
      {2, 0, "運賃 なし", "運賃 1", "運賃 49"},
      {5, 0, "運賃 無券", "運賃 2", "運賃 50"},
      {1, 1, "運賃 00", "運賃 01", "運賃 49"},
      {10, 0, "運賃 （番号なし）", "運賃 1", "運賃 49"},
      {0, 0, "運賃 1", "運賃 2", "運賃 50"},
  };
  auto name = [&](int n) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(program.panel().Degit(n));
    return a ? a->text(QAccessible::Name) : QString();
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    mdlK31_000::SeirikenNumSet(program.panel(), r.mode, r.zeroPad);
    EXPECT_EQ(name(1), QString::fromUtf8(r.cell1));
    EXPECT_EQ(name(2), QString::fromUtf8(r.cell2));
    EXPECT_EQ(name(50), QString::fromUtf8(r.cell50));
  }
}
