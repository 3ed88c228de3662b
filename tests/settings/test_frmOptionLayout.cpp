// The options dialog's frame: its size, the page buttons and frames, which page is in front,
// and that every control of every page is named, fits its caption and overlaps nothing.
#include "test_frmOptionFixture.h"

#include "controls/M_Degit.h"
#include "plugin/SeirikenPage.h"
#include "support/ApiLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>

namespace {

using OptionLayout = OptionDialogTest;

TEST_F(OptionLayout, DialogHasItsCaptionAndClientSize) {
  EXPECT_EQ(dlg().windowTitle(), QStringLiteral("オプション"));
  EXPECT_EQ(dlg().size(), QSize(638, 374));  // 9570 x 5610 twips
  EXPECT_FALSE(dlg().isVisible());
  auto* ok = find<QPushButton>(QStringLiteral("Command4"));
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  EXPECT_EQ(ok->geometry(), QRect(533, 343, 92, 25));
}

TEST_F(OptionLayout, PageButtonsAndFramesCarryTheirCaptions) {
  struct Page {
    const char16_t* button;
    const char16_t* frame;
  };
  const Page pages[] = {
      {u"運賃データと　放送用データ", u"運賃データと放送用データ"},
      {u"パネルと整理券番号表示", u"パネルと整理券番号表示"},
      {u"デジタル部品と情報用数字", u"デジタル部品と情報用数字"},
      {u"停名の設定", u"停名の設定"},
      {u"サウンド", u"サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）"},
      {u"　　整理券　　　プレビュー", u"整理券プレビュー"},
      {u"Web表示と　リモート操作", u"Web表示とリモート操作（ブラウザー・スマートフォン）"},
  };
  // Seven buttons, evenly, above the OK button's line.
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    auto* button = find<QPushButton>(QStringLiteral("Option1_%1").arg(i));
    EXPECT_EQ(button->text(), QString::fromUtf16(pages[i].button));
    EXPECT_EQ(button->accessibleName(), QString::fromUtf16(pages[i].button));
    EXPECT_TRUE(button->isCheckable());
    EXPECT_EQ(button->geometry(), QRect(6, ApiLib::TwipsToPx(45 + 740 * i), 83, ApiLib::TwipsToPx(700)));
    auto* frame = find<QGroupBox>(QStringLiteral("Frame1_%1").arg(i));
    EXPECT_EQ(frame->title(), QString::fromUtf16(pages[i].frame));
    EXPECT_EQ(frame->geometry(), QRect(97, 5, 533, 333));
  }
}

TEST_F(OptionLayout, PageButtonBringsItsFrameToTheFront) {
  auto front = [this] {
    int shown = -1, count = 0;
    for (int i = 0; i < 7; ++i)
      if (!find(QStringLiteral("Frame1_%1").arg(i))->isHidden()) shown = i, ++count;
    return count == 1 ? shown : -1;
  };
  EXPECT_TRUE(find<QPushButton>(QStringLiteral("Option1_0"))->isChecked());
  EXPECT_EQ(front(), 0);
  for (int i : {3, 6, 5, 1, 0}) {
    click(QStringLiteral("Option1_%1").arg(i));
    EXPECT_EQ(front(), i);
    for (int j = 0; j < 7; ++j)
      EXPECT_EQ(find<QPushButton>(QStringLiteral("Option1_%1").arg(j))->isChecked(), i == j);
  }
}

TEST_F(OptionLayout, SoundSwitchBringsItsFrameToTheFront) {
  auto* step = find(QStringLiteral("Frame2_1"));
  auto* preTape = find(QStringLiteral("Frame2_0"));
  EXPECT_TRUE(find<QRadioButton>(QStringLiteral("Option5_1"))->isChecked());
  EXPECT_FALSE(step->isHidden());
  EXPECT_TRUE(preTape->isHidden());
  click(QStringLiteral("Option5_0"));
  EXPECT_TRUE(step->isHidden());
  EXPECT_FALSE(preTape->isHidden());
  click(QStringLiteral("Option5_1"));
  EXPECT_FALSE(step->isHidden());
}

TEST_F(OptionLayout, TicketPageSitsInTheLastFrame) {
  QWidget* host = dlg().seirikenPageHost();
  EXPECT_EQ(host, find(QStringLiteral("Frame1_5")));
  ASSERT_NE(dlg().seirikenPage(), nullptr);
  EXPECT_EQ(dlg().seirikenPage()->parentWidget(), host);
  EXPECT_NE(host->findChild<QWidget*>(QStringLiteral("chkUseSeiriPrev")), nullptr);
}

// Controls the user works with: each needs a name for screen readers and tests.
bool isControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QGroupBox*>(w) ||
         qobject_cast<const M_Degit*>(w);
}

TEST_F(OptionLayout, EveryControlHasAUniqueNameAndAnAccessibleName) {
  QSet<QString> names;
  int controls = 0;
  for (QWidget* w : dlg().findChildren<QWidget*>()) {
    if (!isControl(w) || w->parentWidget() == nullptr) continue;
    if (qobject_cast<QComboBox*>(w->parentWidget())) continue;  // a list's own parts
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // and a spin box's
    ++controls;
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
    EXPECT_FALSE(w->accessibleName().isEmpty());
    EXPECT_FALSE(names.contains(w->objectName()));
    names.insert(w->objectName());
  }
  // Spot checks of the naming scheme the other windows and tests rely on.
  for (const char* name : {"Check3_4", "Combo4_0", "txtSelectSound_7", "Command5_1", "Option1_3",
                           "Option3_7", "Command10_1", "cmdSelectSound_10", "Option7_1", "M_Degit1",
                           "Frame8", "Frame9", "Frame3", "Frame4", "Frame6_2", "Frame5_1"})
    EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
  EXPECT_GT(controls, 90);
}

// Whether a widget shows its whole caption at the size the layout gave it.
bool captionFits(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
    return label->sizeHint().width() <= label->width();
  }
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w))
    return w->minimumSizeHint().height() <= w->height();
  if (w->hasHeightForWidth()) return w->heightForWidth(w->width()) <= w->height();
  // A push button's size hint has a style minimum width; its text is what has to fit.
  if (auto* push = qobject_cast<const QPushButton*>(w))
    return push->fontMetrics().horizontalAdvance(push->text()) + 6 <= push->width();
  if (qobject_cast<const QAbstractButton*>(w)) return w->sizeHint().width() <= w->width();
  return true;
}

TEST_F(OptionLayout, EveryCaptionFitsAndNothingOverlaps) {
  // The lists that sit in the gaps of their captions are meant to lie over them.
  const QSet<QString> overlays = {QStringLiteral("Combo4_0"), QStringLiteral("Combo4_1"),
                                  QStringLiteral("Combo4_2"), QStringLiteral("Combo4_3"),
                                  QStringLiteral("Combo4_4"), QStringLiteral("Combo1")};
  auto pageOf = [this](QWidget* w) {
    for (int i = 0; i < 6; ++i)
      if (find(QStringLiteral("Frame1_%1").arg(i))->isAncestorOf(w)) return i;
    return -1;
  };
  // Every state a page can be in: the per-state panel frames shown, either sound frame, the
  // plug-in frames shown with the longest capability list a plug-in can give.
  click(QStringLiteral("Option3_1"));
  click(QStringLiteral("chkUseSeiriPrev"));
  ASSERT_NE(program->seirikenPage().SetPlgin(
                QStringLiteral(K31_SOURCE_DIR "/data/plugins/Barcode.4SP")),
            0);
  for (int soundFrame : {1, 0}) {
    click(QStringLiteral("Option5_%1").arg(soundFrame));
    for (int page = 0; page < 6; ++page) {
      showPage(page);
      for (QWidget* w : dlg().findChildren<QWidget*>()) {
        if (pageOf(w) != page || !w->isVisible() || qobject_cast<QComboBox*>(w->parentWidget()))
          continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(captionFits(w)) << w->size().width() << "x" << w->size().height();
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << "clipped by its frame";
        for (QWidget* other : w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
          if (other == w || !other->isVisible() || w->objectName().isEmpty() ||
              other->objectName().isEmpty() || w->objectName() > other->objectName())
            continue;
          if (overlays.contains(w->objectName()) || overlays.contains(other->objectName())) continue;
          EXPECT_FALSE(w->geometry().intersects(other->geometry()))
              << "overlaps " << other->objectName().toStdString();
        }
      }
    }
  }
}

TEST_F(OptionLayout, ListsSitInsideTheGapsOfTheirCaptions) {
  showPage(2);
  struct Gap {
    const char* list;
    const char* caption;
  };
  for (const Gap& g : {Gap{"Combo4_0", "Check3_0"}, Gap{"Combo4_1", "Check3_1"},
                       Gap{"Combo4_2", "Check3_2"}, Gap{"Combo4_4", "Check3_3"},
                       Gap{"Combo4_3", "Check3_3"}}) {
    SCOPED_TRACE(g.list);
    QWidget* list = find(QLatin1String(g.list));
    QWidget* box = find(QLatin1String(g.caption));
    EXPECT_TRUE(box->geometry().contains(list->geometry().center()));
    EXPECT_GE(list->width(), list->minimumSizeHint().width());
  }
  // Combo4(4) (data column) comes before Combo4(3) (cell) in the sentence.
  EXPECT_LT(find(QStringLiteral("Combo4_4"))->x(), find(QStringLiteral("Combo4_3"))->x());
}

TEST_F(OptionLayout, WritesPagePicturesOnRequest) {
  // For looking at the layout: K31_SHOTS_DIR=folder writes k31-option-*.png there.
  if (!testsupport::ShotsWanted()) GTEST_SKIP();
  for (int i = 0; i < 7; ++i) {
    showPage(i);
    testsupport::SaveShot(dlg().grab().toImage(), QStringLiteral("k31-option-page%1.png").arg(i));
  }
  showPage(4);
  click(QStringLiteral("Option5_0"));
  testsupport::SaveShot(dlg().grab().toImage(), QStringLiteral("k31-option-page4b.png"));
  showPage(1);
  click(QStringLiteral("Option3_1"));
  testsupport::SaveShot(dlg().grab().toImage(), QStringLiteral("k31-option-page1b.png"));
  showPage(2);
  click(QStringLiteral("Check3_0"));
  click(QStringLiteral("Check3_3"));
  testsupport::SaveShot(dlg().grab().toImage(), QStringLiteral("k31-option-page2b.png"));
  showPage(5);
  click(QStringLiteral("chkUseSeiriPrev"));
  testsupport::SaveShot(dlg().grab().toImage(), QStringLiteral("k31-option-page5b.png"));
}

}  // namespace

namespace {

// The focus order of the shown dialog from `start`, one Tab at a time, once round.
QList<QWidget*> tabRound(frmOption& dialog, QWidget* start) {
  start->setFocus(Qt::TabFocusReason);
  QList<QWidget*> seen;
  for (int i = 0; i < 300; ++i) {
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    QWidget* f = QApplication::focusWidget();
    if (!f || f == start) break;
    seen << f;
  }
  return seen;
}

TEST_F(OptionLayout, TabReachesEveryPageButtonAndAPagesControlsBeforeOK) {
  showPage(5);
  dlg().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg()));
  auto* first = find<QPushButton>(QStringLiteral("Option1_0"));
  const QList<QWidget*> round = tabRound(dlg(), first);
  QStringList names;
  for (QWidget* w : round) names << w->objectName();
  SCOPED_TRACE(names.join(QLatin1Char(' ')).toStdString());
  for (int i = 1; i < 6; ++i)
    EXPECT_TRUE(round.contains(find(QStringLiteral("Option1_%1").arg(i)))) << "page button " << i;
  // On the ticket page its own controls come before OK.
  QWidget* ok = find(QStringLiteral("Command4"));
  QWidget* host = dlg().seirikenPageHost();
  const qsizetype okAt = round.indexOf(ok);
  ASSERT_GE(okAt, 0);
  qsizetype pageAt = -1;
  for (qsizetype i = 0; i < round.size(); ++i)
    if (host->isAncestorOf(round[i])) {
      pageAt = i;
      break;
    }
  ASSERT_GE(pageAt, 0) << "no control of the ticket page is reached";
  EXPECT_LT(pageAt, okAt);
  // A page button reached with Tab and pressed with Space shows its page, one page at a time.
  auto* third = find<QPushButton>(QStringLiteral("Option1_2"));
  third->setFocus(Qt::TabFocusReason);
  QTest::keyClick(dlg().windowHandle(), Qt::Key_Space);
  EXPECT_TRUE(third->isChecked());
  EXPECT_TRUE(find(QStringLiteral("Frame1_2"))->isVisible());
  for (int i : {0, 1, 3, 4, 5}) EXPECT_FALSE(find<QPushButton>(QStringLiteral("Option1_%1").arg(i))->isChecked()) << i;
  third->click();  // the page that shows stays shown
  EXPECT_TRUE(third->isChecked());
  dlg().hide();
}

}  // namespace

namespace {

// The ticket page's wrapped note is given the height its lines need, whatever the desktop's
// font: with a larger font its last line must not be cut by the row below it.
TEST_F(OptionLayout, TheTicketPagesWrappedNoteShowsEveryLine) {
  for (qreal scale : {1.0, 1.25, 1.5}) {
    SCOPED_TRACE(scale);
    auto* note = find<QLabel>(QStringLiteral("Label14"));
    QFont f = note->font();
    const qreal base = f.pointSizeF();
    f.setPointSizeF(base * scale);
    note->setFont(f);
    showPage(5);
    if (!find<QCheckBox>(QStringLiteral("chkUseSeiriPrev"))->isChecked()) click(QStringLiteral("chkUseSeiriPrev"));
    QApplication::processEvents();
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << note->width();
    // Nothing below it starts inside it.
    auto* fixed = find<QRadioButton>(QStringLiteral("Option4_2"));
    EXPECT_GE(fixed->mapTo(&dlg(), QPoint(0, 0)).y(), note->mapTo(&dlg(), QPoint(0, note->height())).y() - 1);
    f.setPointSizeF(base);
    note->setFont(f);
    dlg().hide();
  }
}

}  // namespace
