// The settings table against what uses it: the options dialog's real controls and binding, and
// the file's fixed size.
#include "settings/IniCodec.h"
#include "settings/OptionTransfer.h"
#include "settings/SettingsFields.h"
#include "settings/frmOptionWidgets.h"
#include "test_frmOptionFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
QString objectNameOf(const char* control) {
  return QString::fromLatin1(control).replace(QLatin1Char('('), QLatin1Char('_')).remove(QLatin1Char(')'));
}
}  // namespace

TEST_F(OptionDialogTest, BindsExactlyTheTablesControlsInTheTransfersOrder) {
  QStringList want;
  for (const SettingsFields::Field* f : OptionTransfer::OrderFields())
    if (f->item != 13) want << QString::fromLatin1(f->control);
  EXPECT_EQ(dlg().boundControls(), want);

  // Every row's control is on the dialog (the ticket page's on page 5), of the row's kind, and a
  // list holds as many entries as the row says.
  for (const SettingsFields::Field* f : OptionTransfer::OrderFields()) {
    SCOPED_TRACE(f->control);
    QWidget* w = dlg().findChild<QWidget*>(objectNameOf(f->control));
    ASSERT_NE(w, nullptr);
    switch (f->kind) {
      case SettingsFields::Kind::Text:
        EXPECT_TRUE(qobject_cast<QLineEdit*>(w) || f->item == 13);  // Label10 shows the fixed date
        break;
      case SettingsFields::Kind::Check: EXPECT_NE(qobject_cast<QCheckBox*>(w), nullptr); break;
      case SettingsFields::Kind::Option: EXPECT_NE(qobject_cast<QRadioButton*>(w), nullptr); break;
      case SettingsFields::Kind::Colour: EXPECT_NE(qobject_cast<ColorButton*>(w), nullptr); break;
      case SettingsFields::Kind::List: {
        auto* list = qobject_cast<QComboBox*>(w);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), f->listSize);
        break;
      }
      default: ADD_FAILURE() << "not a dialog kind";
    }
  }
}

TEST(SettingsTable, ItsFieldsMakeTheFileWithoutTexts) {
  int bytes = 0;
  for (const SettingsFields::Field& f : SettingsFields::All()) {
    switch (f.kind) {
      case SettingsFields::Kind::Int32:
      case SettingsFields::Kind::Colour: bytes += 4; break;
      default: bytes += 2; break;  // a text's empty count is two bytes too
    }
  }
  bytes += 17 * 4 + 2 + 50 * 3 * 2;  // custom colours, cell count, cell entries
  EXPECT_EQ(bytes, IniCodec::kFixedSize);
  EXPECT_EQ(int(OptionTransfer::Order().size()), 61);
}
