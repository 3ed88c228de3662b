// The display update's ticket preview: the area is cleared on every update, the plug-in is
// called only with the preview on and with the stop's values, and the ticket it draws shows
// in the area's pixels.
#include "PluginFixtures.h"
#include "TestSupport.h"
#include "plugin/Barcode.h"
#include "console/SeirikenPrev.h"
#include "plugin/SeirikenRender.h"
#include "plugin/mdlSeiriken.h"

#include <QAccessible>
#include <QImage>
#include <gtest/gtest.h>

using namespace plugintest;

namespace {

struct Call {
  QString path;
  QByteArray chimei, date, time;
  int32_t keitou;
  int16_t seiriNum, recordNo, corp;
};

SeirikenInfo Settings(int16_t use, const QString& path) {
  SeirikenInfo s;
  s.UseSeiriPrev = use;
  s.SeiriPlgFile = path;
  s.DateSystemPrint = kOptionOn;
  s.FixedDate = "2026/01/02";
  return s;
}

mdlSeiriken::PreviewStop Stop(const QString& name, int16_t seiri, int16_t record) {
  mdlSeiriken::PreviewStop st;
  st.Chimei = name;
  st.SeiriNum = seiri;
  st.RecordNo = record;
  st.RouteNo = "012";
  st.CorpIndex = 1;
  st.TicketDate = "12-01-2026";
  return st;
}

int CountNot(const QImage& img, QRgb colour, QRect r = {}) {
  if (r.isNull()) r = img.rect();
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixel(x, y) != colour) ++n;
  return n;
}

const QDateTime kNow(QDate(2026, 12, 24), QTime(9, 5, 7));

}  // namespace

TEST(TicketPreview, OffClearsAndDoesNotCallThePlugin) {
  QImage area(220, 93, QImage::Format_RGB32);
  area.fill(Qt::red);  // what the last update drew
  int calls = 0;
  auto st = Stop("駅前", 3, 4);
  const bool called = mdlSeiriken::SeirikenPreview(
      area, Settings(0, SamplePath("Standard.4SP")), st, kNow, Qt::white,
      [&](auto&&...) { ++calls; return 1; });
  EXPECT_FALSE(called);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(CountNot(area, qRgb(255, 255, 255)), 0);
  // The real bridge as well: nothing drawn.
  area.fill(Qt::red);
  mdlSeiriken::SeirikenPreview(area, Settings(0, SamplePath("Standard.4SP")), st, kNow);
  EXPECT_EQ(CountNot(area, qRgb(255, 255, 255)), 0);
}

TEST(TicketPreview, OnPassesTheStopsValues) {
  QImage area(220, 93, QImage::Format_RGB32);
  QList<Call> calls;
  auto record = [&](const QString& path, QPaintDevice* dc, QByteArray& chimei, QByteArray& date,
                    QByteArray& time, int32_t keitou, int16_t seiri, int16_t rec, int16_t corp) {
    EXPECT_EQ(dc, &area);
    calls.append({path, chimei, date, time, keitou, seiri, rec, corp});
    return 1;
  };
  struct Row {
    int mode;
    const char* date;
  };
  for (const Row r : {Row{0, "12-24-2026"}, Row{1, "12-01-2026"}, Row{2, "2026/01/02"}}) {
    SeirikenInfo s = Settings(1, "");  // an empty path is passed all the same
    s.DateSystemPrint = OptionValue(r.mode == 0);
    s.DateSystemRoute = OptionValue(r.mode == 1);
    s.DateFixed = OptionValue(r.mode == 2);
    auto st = Stop("市役所前", 7, 9);
    ASSERT_TRUE(mdlSeiriken::SeirikenPreview(area, s, st, kNow, Qt::white, record));
    EXPECT_EQ(calls.last().date, QByteArray(r.date)) << "mode " << r.mode;
    EXPECT_EQ(st.Chimei, "市役所前");
  }
  const Call& c = calls.last();
  EXPECT_EQ(c.path, "");
  EXPECT_EQ(c.chimei, ApiLib::ToSjis("市役所前"));
  EXPECT_EQ(c.time, "09:05:07");
  EXPECT_EQ(c.keitou, 12);
  EXPECT_EQ(c.seiriNum, 7);
  EXPECT_EQ(c.recordNo, 9);
  EXPECT_EQ(c.corp, 1);

  // A name the plug-in writes back into its buffer is taken back.
  auto st = Stop("市役所前", 7, 9);
  mdlSeiriken::SeirikenPreview(area, Settings(1, ""), st, kNow, Qt::white,
                               [](const QString&, QPaintDevice*, QByteArray& chimei, auto&&...) {
                                 chimei = ApiLib::ToSjis("市役所") + '\0' + "junk";
                                 return 1;
                               });
  EXPECT_EQ(st.Chimei, "市役所");
}

// Stepping the route: every ticket shows its own number, so the drawings differ stop by stop
// and each one is the stop's own.
TEST(TicketPreview, SteppingDrawsEachStopsTicket) {
  Seiriken::ClearCache();
  const SeirikenInfo s = Settings(1, SamplePath("Standard.4SP"));
  QList<QImage> shots;
  const char* names[] = {"駅前", "市役所前", "中央病院"};
  for (int i = 0; i < 3; ++i) {
    QImage area(220, 93, QImage::Format_RGB32);
    auto st = Stop(names[i], int16_t(i + 1), int16_t(i + 1));
    ASSERT_TRUE(mdlSeiriken::SeirikenPreview(area, s, st, kNow));
    shots << area;
    testsupport::SaveShot(area, QString("k31-ticket-standard-%1.png").arg(i + 1));
  }
  const QImage& first = shots[0];
  // The paper colour fills the ticket, and the frame is drawn in its ink at the edge.
  const QRgb ink = qRgb(0x20, 0x30, 0x80);
  EXPECT_EQ(first.pixel(110, 91), ink);
  EXPECT_EQ(first.pixel(1, 46), ink);
  EXPECT_EQ(first.pixel(110, 21), ink) << "the rule under the heading";
  EXPECT_EQ(first.pixel(5, 80), qRgb(0xFF, 0xFD, 0xF0));
  // Big ticket number in the left panel, stop name at the top of the right panel.
  const QRect number(3, 23, 85, 67), name(97, 25, 118, 14);
  EXPECT_GT(CountNot(first, qRgb(0xFF, 0xFD, 0xF0), number), 60);
  EXPECT_GT(CountNot(first, qRgb(0xFF, 0xFD, 0xF0), name), 40);
  EXPECT_NE(first.copy(number), shots[1].copy(number)) << "ticket 1 and 2 differ in the number";
  EXPECT_NE(first.copy(name), shots[1].copy(name)) << "and in the stop name";
  EXPECT_NE(shots[1].copy(number), shots[2].copy(number));
}

// A long stop name is condensed into its band instead of running over the frame.
TEST(TicketPreview, LongStopNameStaysInItsBand) {
  Seiriken::ClearCache();
  QImage area(220, 93, QImage::Format_RGB32);
  auto st = Stop("国立大学附属病院前北口バスターミナル", 1, 1);
  mdlSeiriken::SeirikenPreview(area, Settings(1, SamplePath("Standard.4SP")), st, kNow);
  testsupport::SaveShot(area, QStringLiteral("k31-ticket-long-name.png"));
  const QRgb paper = qRgb(0xFF, 0xFD, 0xF0);
  EXPECT_EQ(CountNot(area, paper, QRect(215, 25, 2, 14)), 0) << "nothing past the band's end";
  EXPECT_GT(CountNot(area, paper, QRect(190, 25, 24, 14)), 10) << "the name reaches the band's end";
}

// The bar codes drawn are the codes of the ticket's values: scanning a row of pixels gives back
// the element widths that the encoder produces.
TEST(TicketPreview, BarcodesScanBackToTheirData) {
  Seiriken::ClearCache();
  QImage area(220, 160, QImage::Format_RGB32);
  auto st = Stop("みどり台車庫", 5, 5);
  ASSERT_TRUE(mdlSeiriken::SeirikenPreview(area, Settings(1, SamplePath("Barcode.4SP")), st, kNow));
  testsupport::SaveShot(area, QStringLiteral("k31-ticket-barcode.png"));

  auto scan = [&](int y) {
    std::vector<int> runs;
    bool inBar = false;
    int run = 0;
    for (int x = 15; x < 205; ++x) {
      const bool dark = qGray(area.pixel(x, y)) < 128;
      if (!inBar && runs.empty() && !dark) continue;  // quiet zone
      if (dark == inBar || (runs.empty() && run == 0)) {
        ++run;
        inBar = dark;
        continue;
      }
      runs.push_back(run);
      run = 1;
      inBar = dark;
    }
    if (inBar) runs.push_back(run);  // the last bar; the trailing quiet space is not an element
    return runs;
  };
  auto widths = [](const Barcode::Elements& e) {
    std::vector<int> out;
    const int units = Barcode::TotalUnits(e);
    const int module = 180 / units;  // w=2700 twips = 180 px
    for (int w : e) out.push_back(w * module);
    return out;
  };
  EXPECT_EQ(scan(105), widths(*Barcode::EncodeNW7("A01205B", 3))) << "route 012, ticket 05";
  EXPECT_EQ(scan(138), widths(*Barcode::EncodeITF("26122405", 3))) << "date 261224, ticket 05";

  // Company 1 of the list heads the ticket; with none selected the generic heading does.
  st.CorpIndex = -1;
  QImage none(220, 160, QImage::Format_RGB32);
  mdlSeiriken::SeirikenPreview(none, Settings(1, SamplePath("Barcode.4SP")), st, kNow);
  EXPECT_NE(none.copy(0, 0, 110, 20), area.copy(0, 0, 110, 20));
}

// Out of the plug-in's route range the bar codes are not printed but crossed out.
TEST(TicketPreview, BarcodeOutOfRangeIsCrossedOut) {
  Seiriken::ClearCache();
  QImage area(220, 160, QImage::Format_RGB32);
  auto st = Stop("終点", 5, 5);
  st.RouteNo = "1000";  // KeitouMax is 999
  mdlSeiriken::SeirikenPreview(area, Settings(1, SamplePath("Barcode.4SP")), st, kNow);
  testsupport::SaveShot(area, QStringLiteral("k31-ticket-barcode-refused.png"));
  // Within the NW-7 frame (20..200 x 91..119) only the frame and its diagonals are inked.
  const int inked = CountNot(area, qRgb(255, 255, 255), QRect(22, 93, 176, 25));
  EXPECT_GT(inked, 0);
  EXPECT_LT(inked, 2 * 176 + 10);
}

TEST(TicketPreview, BadPluginDrawsNothing) {
  PluginDir dir;
  QImage area(220, 93, QImage::Format_RGB32);
  auto st = Stop("駅前", 1, 1);
  for (const QString& path : {QString(), dir.path("none.4SP"), dir.write("bad.4SP", "\x01\x02")}) {
    area.fill(Qt::red);
    EXPECT_TRUE(mdlSeiriken::SeirikenPreview(area, Settings(1, path), st, kNow));
    EXPECT_EQ(CountNot(area, qRgb(255, 255, 255)), 0) << qPrintable(path);
  }
}

// A screen reader reads what the ticket prints: its number, the stop and the date, in the
// drawn image and in the console's preview.
TEST(TicketPreview, TheDrawnTicketCarriesWhatItPrints) {
  Seiriken::ClearCache();
  QImage area(220, 93, QImage::Format_RGB32);
  auto st = Stop("市役所前", 7, 2);
  ASSERT_TRUE(mdlSeiriken::SeirikenPreview(area, Settings(1, SamplePath("Standard.4SP")), st, kNow));
  const QString texts = area.text(Seiriken::kTicketTextKey);
  EXPECT_TRUE(texts.contains(QStringLiteral("市役所前"))) << texts.toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("7"))) << texts.toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("2026"))) << texts.toStdString();

  SeirikenPrevBox box;
  box.resize(220, 93);
  box.setTicket(area);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Description), texts);
  // Without a plug-in the preview says nothing.
  QImage blank(220, 93, QImage::Format_RGB32);
  blank.fill(Qt::white);
  box.setTicket(blank);
  EXPECT_TRUE(a->text(QAccessible::Description).isEmpty());
}
