// The options' page for the board in a browser: what it starts, where, what it shows (the
// addresses and their QR code, as painted) and what it keeps in server.ini.
#include "test_frmOptionFixture.h"

#include "settings/OptionsStore.h"
#include "settings/SideOptions.h"
#include "support/QrCode.h"
#include "web/WebService.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>

namespace {

class ServerPage : public OptionDialogTest {
protected:
  void TearDown() override {
    OptionDialogTest::TearDown();
    QFile::remove(OptionsStore().pathOf(SideOptions::ServerFile));
  }
};

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// What a phone's camera reads off the painted label: module by module, against the code of
// the address it should show.
bool showsCodeOf(QWidget* label, const QString& text) {
  const QImage want = QrCode::Draw(text, 1);
  const QImage shot = label->grab().toImage();
  if (want.isNull() || shot.isNull()) return false;
  const int scale = shot.width() / want.width();
  if (scale < 1) return false;
  const int x0 = (shot.width() - want.width() * scale) / 2, y0 = (shot.height() - want.height() * scale) / 2;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const bool dark = qGray(shot.pixel(x0 + x * scale + scale / 2, y0 + y * scale + scale / 2)) < 128;
      if (dark != (qGray(want.pixel(x, y)) < 128)) return false;
    }
  return true;
}

TEST_F(ServerPage, TheServerFollowsThePageAndThePageShowsWhereToOpenIt) {
  showPage(6);
  auto* on = find<QCheckBox>(QStringLiteral("chkServe"));
  auto* network = find<QRadioButton>(QStringLiteral("optServeNetwork"));
  auto* publicView = find<QCheckBox>(QStringLiteral("chkPublicView"));
  auto* port = find<QSpinBox>(QStringLiteral("spnServePort"));
  auto* pairing = find<QLineEdit>(QStringLiteral("txtPairingUrl"));
  auto* view = find<QLineEdit>(QStringLiteral("txtViewUrl"));
  auto* qr = find<QLabel>(QStringLiteral("imgPairingQr"));
  auto* renew = find<QPushButton>(QStringLiteral("cmdRenewPair"));

  // Off by default, on this machine only, and nothing drawn.
  EXPECT_FALSE(on->isChecked());
  EXPECT_TRUE(find<QRadioButton>(QStringLiteral("optServeLocal"))->isChecked());
  EXPECT_FALSE(publicView->isEnabled()) << "the view token matters only on the network";
  EXPECT_EQ(program->server(), nullptr);
  EXPECT_TRUE(pairing->text().isEmpty());
  EXPECT_FALSE(renew->isEnabled());

  const quint16 p = freePort();
  port->setValue(p);
  emit port->editingFinished();
  on->click();
  web::Service* server = program->server();
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(server->listening()) << find<QLabel>(QStringLiteral("lblServeStatus"))->text().toStdString();
  EXPECT_EQ(server->port(), p);
  EXPECT_FALSE(server->onNetwork());
  EXPECT_EQ(view->text(), QStringLiteral("http://127.0.0.1:%1/board").arg(p));
  EXPECT_EQ(pairing->text(), QStringLiteral("http://127.0.0.1:%1/console?pair=%2").arg(p).arg(server->pairCode()));
  EXPECT_TRUE(showsCodeOf(qr, pairing->text()));
  // For looking at the layout: K31_SHOTS_DIR=folder.
  if (testsupport::ShotsWanted()) testsupport::SaveShot(dlg().grab().toImage(), QStringLiteral("k31-option-server-on.png"));

  // The network is a choice of its own; there the view needs its token unless made public.
  network->click();
  server = program->server();
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(server->onNetwork());
  EXPECT_TRUE(publicView->isEnabled());
  EXPECT_TRUE(view->text().contains(QStringLiteral("?view=") + server->viewToken())) << view->text().toStdString();
  publicView->click();
  EXPECT_FALSE(program->server()->viewUrl(QStringLiteral("h")).contains(QStringLiteral("view=")));

  // Renewing: a new code, a new address and a new picture; the old code opens nothing.
  const QString before = pairing->text();
  const QString oldCode = program->server()->pairCode();
  renew->click();
  EXPECT_NE(program->server()->pairCode(), oldCode);
  EXPECT_NE(pairing->text(), before);
  EXPECT_TRUE(showsCodeOf(qr, pairing->text()));
  EXPECT_FALSE(showsCodeOf(qr, before));

  // Everything is in server.ini, the code too, so a board started again keeps its phones.
  OptionsStore reread;
  reread.load(SideOptions::ServerFile);
  EXPECT_TRUE(reread.value(SideOptions::ServerOn));
  EXPECT_TRUE(reread.value(SideOptions::ServerNetwork));
  EXPECT_TRUE(reread.value(SideOptions::ServerPublicView));
  EXPECT_EQ(reread.value(SideOptions::ServerPort), p);
  EXPECT_EQ(reread.value(SideOptions::ServerPairCode), program->server()->pairCode());
  const QFileDevice::Permissions mode = QFile::permissions(reread.pathOf(SideOptions::ServerFile));
  EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
      << "the code drives the board: for this user's eyes only";

  on->click();
  EXPECT_EQ(program->server(), nullptr);
  EXPECT_TRUE(pairing->text().isEmpty());
  EXPECT_FALSE(renew->isEnabled());
}

TEST(QrCode, DrawsTheThreeFinderSquaresAndDiffersByText) {
  const QImage a = QrCode::Draw(QStringLiteral("http://127.0.0.1:8031/console?pair=abc"), 2);
  ASSERT_FALSE(a.isNull());
  const int modules = a.width() / 2 - 8;
  EXPECT_EQ((modules - 17) % 4, 0) << "a QR code is 17 + 4 x version modules wide";
  // Each finder: a dark 7 x 7 ring, a light ring inside, a dark 3 x 3 centre.
  for (const QPoint corner : {QPoint(0, 0), QPoint(modules - 7, 0), QPoint(0, modules - 7)}) {
    SCOPED_TRACE(corner.x() * 1000 + corner.y());
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        const int ring = std::min({x, y, 6 - x, 6 - y});
        EXPECT_EQ(QrCode::Dark(a, 2, corner.x() + x, corner.y() + y), ring != 1) << x << "," << y;
      }
  }
  EXPECT_NE(a, QrCode::Draw(QStringLiteral("http://127.0.0.1:8031/console?pair=abd"), 2));
  QString why;
  EXPECT_TRUE(QrCode::Draw(QString(2000, QLatin1Char('x')), 2, &why).isNull());
  EXPECT_FALSE(why.isEmpty());
}

}  // namespace
