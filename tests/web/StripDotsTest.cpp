// What a remote view is sent to draw the strip and the face as the panel does: the strip's dots
// packed bit for bit, where its roll stands, and the face picture at a zoom over HTTP.
#include "web/BoardDescription.h"
#include "web/BoardServer.h"
#include "web/RideLink.h"

#include "controls/ChimeiStrip.h"
#include "panel/PanelFace.h"
#include "panel/PanelLayout.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "support/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kBack = 0x808080, kFore = 0x00BEFF;

QImage stripOf(int w, int h, std::initializer_list<QPoint> lit) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(ApiLib::ColorFromBgr(kBack));
  for (QPoint p : lit) image.setPixelColor(p, ApiLib::ColorFromBgr(kFore));
  return image;
}

TEST(StripDots, PixelsArePackedRowAfterRowLeftmostInTheHighBit) {
  struct Case {
    const char* name;
    QImage strip;
    QByteArray bits;
  } cases[] = {
      {"the first pixel", stripOf(8, 1, {{0, 0}}), QByteArray("\x80", 1)},
      {"the last of a byte", stripOf(8, 1, {{7, 0}}), QByteArray("\x01", 1)},
      {"a row that spills into a second byte", stripOf(9, 1, {{8, 0}}), QByteArray("\x00\x80", 2)},
      {"rows run on without padding", stripOf(3, 3, {{2, 1}, {0, 2}, {2, 2}}), QByteArray("\x06\x80", 2)},
      {"nothing lit", stripOf(5, 2, {}), QByteArray(2, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(web::PackDots(c.strip, kBack).toHex(), c.bits.toHex());
  }
}

TEST(StripDots, TheBitsAreTheStripsOwnDotsAndTheRollStandsWhereTheStripDoes) {
  ChimeiStrip strip;
  strip.SetChimei(QStringLiteral("県立中央病院前北口バスターミナル"));  // long enough to roll
  const QJsonObject dots = web::StripDots(strip);
  const QJsonArray size = dots.value(QStringLiteral("size")).toArray();
  const QImage& own = strip.stripImage();
  ASSERT_EQ(size[0].toInt(), own.width());
  ASSERT_EQ(size[1].toInt(), own.height());
  const QByteArray bits = QByteArray::fromBase64(dots.value(QStringLiteral("bits")).toString().toLatin1());
  int lit = 0, wrong = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) {
      const qsizetype n = qsizetype(y) * own.width() + x;
      const bool sent = (uchar(bits[n / 8]) >> (7 - n % 8)) & 1;
      const bool shown = own.pixelColor(x, y) != ApiLib::ColorFromBgr(strip.BackColor());
      wrong += sent != shown;
      lit += shown;
    }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(dots.value(QStringLiteral("fore")).toString(), ApiLib::ColorFromBgr(strip.ForeColor()).name());

  // At the start the roll is at its pause's beginning; 200 ms of board time since the last
  // frame put it 200 ms in; a still strip sends none.
  const QJsonObject roll = web::StripRoll(strip, 200, 1).toObject();
  EXPECT_EQ(roll.value(QStringLiteral("wait")).toDouble(), strip.ScrollStartWait() * ChimeiScroll::PassesPerMs);
  EXPECT_EQ(roll.value(QStringLiteral("at")).toDouble(), 200.0 * ChimeiScroll::PassesPerMs);
  strip.advanceScroll(strip.ScrollStartWait() + 100);  // 100 ms into the roll
  EXPECT_NEAR(web::StripRoll(strip, 0, 1).toObject().value(QStringLiteral("at")).toDouble(),
              double(strip.ScrollStartWait() + 100) * ChimeiScroll::PassesPerMs, 1e-6);
  strip.SetChimei(QStringLiteral("駅前"));
  EXPECT_TRUE(web::StripRoll(strip, 0, 1).isNull());
}

void spinUntil(const std::function<bool()>& done, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(StripDots, TheFaceIsServedAtTheZoomAskedWithinThePanelsFactors) {
  SettingsRecord settings = SettingsRecord::DesignDefaults();
  SimulatedClock clock;
  Ride ride{settings, clock};
  web::BoardServer server{[&](const web::Command& c) { return web::Run(ride, c); },
                          [&] { return web::StateOf(ride, QStringList(), QString(), false); }};
  server.setFaceSource([](double zoom) { return web::FaceAtZoom(1, QImage(), zoom); });
  web::ServerOptions o;
  QString why;
  ASSERT_TRUE(server.start(o, &why)) << why.toStdString();
  QNetworkAccessManager http;
  auto get = [&](const QString& query) {
    QNetworkReply* reply = http.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1/face.png%2").arg(server.port()).arg(query))));
    spinUntil([reply] { return reply->isFinished(); });
    reply->deleteLater();
    return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          QImage::fromData(reply->readAll(), "PNG"));
  };
  const QSize panel = PanelLayout::ClientSize();
  struct Case {
    const char* query;
    double zoom;
  } cases[] = {{"", 1}, {"?zoom=2.5", 2.5}, {"?zoom=100", 6}, {"?zoom=0.1", 1}, {"?zoom=nan", 1}, {"?zoom=x", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const auto [status, image] = get(QString::fromLatin1(c.query));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(image.size(), PanelLayout::ScaledSize(panel, c.zoom));
  }
  // The face with the backlight ON1, as the panel draws it.
  EXPECT_EQ(get(QString()).second.convertToFormat(QImage::Format_RGB32),
            BuiltinPanelFace(1, 1).convertToFormat(QImage::Format_RGB32));
}

}  // namespace
