// Every button of the three windows, pressed or toggled through its accessible action (what a
// screen reader or a desktop test tool does), does what a click does.
#include "BoardFixture.h"
#include "settings/OptionsStore.h"
#include "settings/ServerPage.h"
#include "settings/SideOptions.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QUrl>

namespace {

class Opener : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
public slots:
  void open(const QUrl&) {}
};

using AccessibleActions = boardtest::BoardTest;

TEST_F(AccessibleActions, EveryButtonsActionIsItsClick) {
  // Folder buttons would start the file manager, and any modal window a click opens is closed
  // as soon as it shows.
  Opener opener;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  closer.start(10);
  setRoute12();
  // The web server's box is walked from on to off, so that neither it nor the choices after it
  // (the network among them) start a server: a test listens on no port, least of all the
  // fixed default on every address. The board is not told of the setting, as though the
  // command line had stopped the server it asks for.
  {
    const QSignalBlocker quiet(program->sideSettings());
    program->sideSettings().set(SideOptions::ServerOn, true);
  }
  auto* serverPage = program->options().findChild<ServerPage*>();
  ASSERT_NE(serverPage, nullptr);
  serverPage->refresh();

  int walked = 0;
  for (QWidget* root : {static_cast<QWidget*>(&ctl()), static_cast<QWidget*>(&panel()),
                        static_cast<QWidget*>(&program->options())}) {
    // The dialog's buttons act while it is up, as for a user (shown without its modal loop).
    if (root == &program->options()) program->options().show();
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
      if (!b->isEnabled() || b->objectName().startsWith(QLatin1String("qt_"))) continue;
      SCOPED_TRACE(b->objectName().toStdString() + " " + b->text().toStdString());
      QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(b);
      ASSERT_NE(acc, nullptr);
      QAccessibleActionInterface* actions = acc->actionInterface();
      ASSERT_NE(actions, nullptr);
      const QString action = b->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                              : QAccessibleActionInterface::pressAction();
      ASSERT_TRUE(actions->actionNames().contains(action));
      // What a click would leave: a check box flips, a radio button is on.
      // (The options dialog's page buttons keep one page shown by their own hand, outside a
      // group, so that Tab reaches each of them.)
      const bool exclusive = b->autoExclusive() || (b->group() && b->group()->exclusive()) ||
                             b->inherits("PageButton");
      const bool expectChecked = exclusive && b->isChecked() ? true : !b->isChecked();
      QSignalSpy clicked(b, &QAbstractButton::clicked);
      actions->doAction(action);
      // The click may come a moment after the request (the toolkit's own press animates).
      QElapsedTimer t;
      t.start();
      while (clicked.isEmpty() && t.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      EXPECT_EQ(clicked.size(), 1) << "the action did not click";
      if (b->isCheckable()) EXPECT_EQ(b->isChecked(), expectChecked);
      EXPECT_EQ(program->server(), nullptr) << "the walk started the web server";
      ++walked;
      if (!program->options().isVisible() && root == &program->options())
        program->options().show();  // "OK" hid it
    }
  }
  EXPECT_GT(walked, 60);
  closer.stop();
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  // The server's page keeps what its buttons chose the moment they change.
  QFile::remove(OptionsStore().pathOf(SideOptions::ServerFile));
}

TEST_F(AccessibleActions, PreviewToggleOpensThePreviewAndItsNameFollows) {
  QAbstractButton* toggle = ctl().findChild<QAbstractButton*>(QStringLiteral("Check4"));
  ASSERT_NE(toggle, nullptr);
  QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(toggle);
  const int narrow = ctl().width();
  for (const auto& [open, name] : {std::pair{true, "整理券プレビューを隠します"},
                                   std::pair{false, "整理券プレビューを開きます"}}) {
    SCOPED_TRACE(name);
    acc->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_EQ(toggle->isChecked(), open);
    EXPECT_EQ(acc->text(QAccessible::Name), QString::fromUtf8(name));
    EXPECT_EQ(acc->state().checked, open);
    EXPECT_EQ(ctl().width(), open ? ApiLib::TwipsToPx(9000) : narrow);
  }
}

}  // namespace

#include "AccessibleActionsTest.moc"
