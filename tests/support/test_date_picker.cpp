// The real date picker of the fixed ticket date: Japanese day and month names whatever the
// machine's language, and Enter takes the day the keys moved to, as OK does.
#include "support/KVP4Res.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct Seen {
  QStringList dayNames;
  QString month;
  bool found = false;
};

// Opens the real picker on 24 December 2026, lets `act` work on it, and closes it by force
// should `act` not have closed it.
int32_t pick(KVP4Res::DateRecord& date, Seen& seen, const std::function<void(QTableView*)>& act) {
  date = KVP4Res::DateRecord{};
  date.wYear = 2026;
  date.wMonth = 12;
  date.wDay = 24;
  // Both timers die with this call: the forced close must never reach a later test's dialog.
  QObject scope;
  QTimer::singleShot(0, &scope, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    auto* cal = dlg->findChild<QCalendarWidget*>();
    auto* view = cal ? cal->findChild<QTableView*>() : nullptr;
    if (!view) return;
    seen.found = true;
    // The header row as the calendar paints it (column 0 holds the week numbers).
    for (int c = 1; c <= 7; ++c) seen.dayNames << view->model()->data(view->model()->index(0, c)).toString();
    if (auto* month = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")))
      seen.month = month->text();
    act(view);
  });
  QTimer::singleShot(3000, &scope, [] {
    if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
  });
  KVP4Res::Dialogs real;
  return real.pickDate(nullptr, date);
}

}  // namespace

TEST(DatePicker, JapaneseNamesAndEnterAccepts) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  KVP4Res::DateRecord date;
  Seen seen;
  const int32_t result = pick(date, seen, [](QTableView* view) {
    QTest::keyClick(view, Qt::Key_Right);  // to the 25th
    QTest::keyClick(view, Qt::Key_Return);
  });
  QLocale::setDefault(saved);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.dayNames, QStringList({"日", "月", "火", "水", "木", "金", "土"}));
  EXPECT_EQ(seen.month, QStringLiteral("12月"));
  EXPECT_EQ(result, 1) << "Enter takes the date";
  EXPECT_EQ(date.wYear, 2026);
  EXPECT_EQ(date.wMonth, 12);
  EXPECT_EQ(date.wDay, 25);
  EXPECT_EQ(date.wDayOfWeek, 5);  // Friday, Sunday being 0

  Seen again;
  EXPECT_EQ(pick(date, again, [](QTableView* view) { QTest::keyClick(view, Qt::Key_Escape); }), 0);
}
