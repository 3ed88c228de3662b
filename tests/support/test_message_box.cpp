// The real message box: only a Yes the user pressed counts as Yes.
#include "support/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
ApiLib::MsgResult askThen(const std::function<void(QMessageBox*)>& act) {
  QObject scope;  // a box that never came leaves no timer for a later test's box
  QTimer::singleShot(0, &scope, [act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box) act(box);
  });
  ApiLib::WidgetMessageBoxes real;
  return real.show(nullptr, {QStringLiteral("ファルネを終了しますか？"),
                             QStringLiteral("ファルネの終了確認"), ApiLib::MsgIcon::Question,
                             ApiLib::MsgButtons::YesNo});
}
}  // namespace

TEST(RealMessageBox, ClosedByTheWindowSystemMeansNo) {
  EXPECT_EQ(askThen([](QMessageBox* box) { box->close(); }), ApiLib::MsgResult::No);
  EXPECT_EQ(askThen([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }),
            ApiLib::MsgResult::Yes);
  EXPECT_EQ(askThen([](QMessageBox* box) { box->button(QMessageBox::No)->click(); }),
            ApiLib::MsgResult::No);
}
