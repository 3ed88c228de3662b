// The plug-in page: choosing, refusing, cancelling and clearing a plug-in, the frames that
// follow the preview switch, the date controls, and the live settings kept in step.
#include "PluginFixtures.h"
#include "TestSupport.h"
#include "plugin/SeirikenPage.h"
#include "plugin/mdlSeiriken.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace plugintest;

namespace {

QStringList Items(const QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// The console's side: its company list and preview size, as the page's signals leave them.
struct Console {
  QStringList corps;
  QSize preview{3300, 1395};
  int cleared = 0;
  void attach(SeirikenPage& page) {
    QObject::connect(&page, &SeirikenPage::corpListCleared, [this] { corps.clear(); ++cleared; });
    QObject::connect(&page, &SeirikenPage::corpsAdded, [this](const QStringList& n) { corps << n; });
    QObject::connect(&page, &SeirikenPage::previewSizeChanged, [this](QSize s) { preview = s; });
  }
};

class SeirikenPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    Seiriken::ClearCache();
  }
  testsupport::Stubs stubs;
  PluginDir dir;
  // The live ticket settings the page edits, its owner's in the program.
  SeirikenInfo live = SettingsRecord::DesignDefaults().seiriken;
};

}  // namespace

TEST_F(SeirikenPageTest, CaptionsAndNames) {
  SeirikenPage page{live};
  EXPECT_EQ(page.chkUseSeiriPrev->text(), "整理券プレビュー機能を使用する");
  EXPECT_EQ(page.Frame10->title(), "整理券プラグイン設定");
  EXPECT_EQ(page.Label2->text(), "整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）：");
  EXPECT_EQ(page.Command1->text(), "...");
  EXPECT_EQ(page.Label11->text(), "上記プラグインのプロパティ：");
  EXPECT_EQ(page.Label13->text(), "上記プラグインの特記事項：");
  EXPECT_EQ(page.Frame7->title(), "日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）");
  EXPECT_EQ(page.Option4[0]->text(), "システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）");
  EXPECT_EQ(page.Option4[1]->text(), "システムの日付を使用（系統設定した時点の日付を保持）");
  EXPECT_EQ(page.Option4[2]->text(), "右記の日付に固定");
  EXPECT_EQ(page.Command7->text(), "日付選択...");
  EXPECT_EQ(page.Label14->text(), "系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の日付変更を行いません。");
  for (QWidget* w : page.findChildren<QWidget*>())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
      EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(w->objectName());
  EXPECT_EQ(page.Label10->text(), ApiLib::SlashDateText(ApiLib::Now().date()));
  EXPECT_TRUE(page.Option4[0]->isChecked()) << "the design default date mode";
}

TEST_F(SeirikenPageTest, PreviewSwitchShowsTheFramesAndIsLive) {
  SeirikenPage page{live};
  page.resize(540, 340);
  EXPECT_TRUE(page.Frame10->isHidden());
  EXPECT_FALSE(page.Frame7->isEnabled());
  const QImage off = page.grab().toImage();
  page.chkUseSeiriPrev->click();
  EXPECT_EQ(live.UseSeiriPrev, 1);
  EXPECT_FALSE(page.Frame10->isHidden());
  EXPECT_TRUE(page.Frame7->isEnabled());
  const QImage on = page.grab().toImage();
  testsupport::SaveShot(on, QStringLiteral("k31-seiriken-page.png"));
  // The frames' area was blank and now holds the controls.
  const QRect below(0, 40, on.width(), on.height() - 40);
  EXPECT_NE(off.copy(below), on.copy(below));
  page.chkUseSeiriPrev->click();
  EXPECT_EQ(live.UseSeiriPrev, 0);
  EXPECT_TRUE(page.Frame7->isHidden());
}

TEST_F(SeirikenPageTest, ChoosingAPluginShowsItAndFillsTheConsole) {
  SeirikenPage page{live};
  Console console;
  console.attach(page);
  console.corps = {"前の会社"};
  stubs.dialogs.nextFile = SamplePath("Barcode.4SP");
  page.Command1_Click();
  EXPECT_EQ(stubs.dialogs.lastTitle, "プラグインの選択");
  EXPECT_EQ(stubs.dialogs.lastFilter, QString("整理券プラグイン(*.4SP)") + QChar(0) + "*.4SP" + QChar(0) + QChar(0));
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_EQ(page.txtSeiriPlgDir->text(), SamplePath("Barcode.4SP"));
  EXPECT_EQ(live.SeiriPlgFile, SamplePath("Barcode.4SP"));
  EXPECT_EQ(page.List1->count(), 10);
  EXPECT_TRUE(page.txtPlginComment->toPlainText().startsWith("運賃箱の読取機"));
  EXPECT_EQ(console.corps, QStringList({"みどり台交通", "東山観光バス", "さくら市営バス", "湖北ライン"}));
  EXPECT_EQ(console.preview, QSize(3300, 2400));
}

TEST_F(SeirikenPageTest, CancelChangesNothing) {
  SeirikenPage page{live};
  Console console;
  console.attach(page);
  stubs.dialogs.nextFile = SamplePath("Standard.4SP");
  page.Command1_Click();
  console.corps = {"残る会社"};
  const QStringList lines = Items(page.List1);
  stubs.dialogs.nextFile.clear();
  page.Command1_Click();
  EXPECT_EQ(page.txtSeiriPlgDir->text(), SamplePath("Standard.4SP"));
  EXPECT_EQ(Items(page.List1), lines);
  EXPECT_FALSE(page.txtPlginComment->toPlainText().isEmpty());
  EXPECT_EQ(console.corps, QStringList({"残る会社"}));
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
}

TEST_F(SeirikenPageTest, BadFileAfterAGoodOneKeepsTheOldPlugin) {
  SeirikenPage page{live};
  Console console;
  console.attach(page);
  stubs.dialogs.nextFile = SamplePath("Barcode.4SP");
  page.Command1_Click();
  const QStringList lines = Items(page.List1);
  const QString comment = page.txtPlginComment->toPlainText();
  const std::pair<QString, QString> bads[] = {
      {dir.write("bad.4SP", "MZ\x90\x00junk"), "テキストファイルではありません"},
      {dir.path("gone.4SP"), "ファイルがありません"},
  };
  for (const auto& [bad, reason] : bads) {
    stubs.boxes.shown.clear();
    stubs.dialogs.nextFile = bad;
    page.Command1_Click();
    ASSERT_EQ(stubs.boxes.shown.size(), 1);
    EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith("指定したファイルはプラグインでないか、内容が不正です\n\n" + reason))
        << stubs.boxes.shown[0].text.toStdString();
    EXPECT_EQ(stubs.boxes.shown[0].title, "プラグインロードエラー");
    EXPECT_EQ(stubs.boxes.shown[0].icon, ApiLib::MsgIcon::Critical);
    EXPECT_EQ(page.txtSeiriPlgDir->text(), SamplePath("Barcode.4SP"));
    EXPECT_EQ(live.SeiriPlgFile, SamplePath("Barcode.4SP"));
    EXPECT_EQ(Items(page.List1), lines);
    EXPECT_EQ(page.txtPlginComment->toPlainText(), comment);
    EXPECT_TRUE(console.corps.isEmpty()) << "the company list was emptied before the attempt";
    EXPECT_EQ(console.preview, QSize(3300, 2400));
  }
}

// A stored plug-in that does not load says why, once, as the chooser does; the rest of the
// page still takes the stored values.
TEST_F(SeirikenPageTest, StoredPluginThatDoesNotLoadSaysWhyOnce) {
  SeirikenPage page{live};
  Console console;
  console.attach(page);
  SeirikenInfo stored;
  stored.UseSeiriPrev = 1;
  stored.SeiriPlgFile = dir.write("broken.4SP", "[Plugin]\nFormat=4SP\n");
  stored.DateSystemRoute = kOptionOn;
  stored.FixedDate = "2025/05/05";
  page.SetFromSettings(stored);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(stubs.boxes.shown.first().text, mdlSeiriken::LoadErrorText(stored.SeiriPlgFile));
  EXPECT_EQ(stubs.boxes.shown.first().title, mdlSeiriken::kLoadErrorTitle);
  EXPECT_EQ(page.List1->count(), 0);
  EXPECT_TRUE(page.txtPlginComment->toPlainText().isEmpty());
  EXPECT_EQ(page.txtSeiriPlgDir->text(), stored.SeiriPlgFile) << "the stored path stays";
  EXPECT_FALSE(page.Frame10->isHidden());
  EXPECT_TRUE(page.Option4[1]->isChecked());
  EXPECT_EQ(page.Label10->text(), "2025/05/05");
  EXPECT_EQ(live.DateSystemRoute, kOptionOn);
  EXPECT_EQ(live.DateSystemPrint, 0);

  stored.SeiriPlgFile = SamplePath("Standard.4SP");
  page.SetFromSettings(stored);
  EXPECT_EQ(page.List1->count(), 6);
  EXPECT_EQ(console.preview, QSize(3300, 1395));
  SeirikenInfo back;
  page.GetToSettings(back);
  EXPECT_EQ(back.UseSeiriPrev, 1);
  EXPECT_EQ(back.SeiriPlgFile, stored.SeiriPlgFile);
  EXPECT_EQ(back.DateSystemPrint, 0);
  EXPECT_EQ(back.DateSystemRoute, kOptionOn);
  EXPECT_EQ(back.DateFixed, 0);
  EXPECT_EQ(back.FixedDate, "2025/05/05");

  // A value the controls already show still reaches the live settings.
  live.UseSeiriPrev = 2;
  live.SeiriPlgFile = "elsewhere";
  page.SetFromSettings(stored);
  EXPECT_EQ(live.UseSeiriPrev, 1);
  EXPECT_EQ(live.SeiriPlgFile, stored.SeiriPlgFile);

  // A record with no date mode leaves the group with none selected, as stored.
  stored.DateSystemRoute = 0;
  page.SetFromSettings(stored);
  for (QRadioButton* b : page.Option4) EXPECT_FALSE(b->isChecked());
  EXPECT_EQ(live.DateSystemRoute, 0);
}

TEST_F(SeirikenPageTest, ClearLeavesConsoleAlone) {
  SeirikenPage page{live};
  Console console;
  console.attach(page);
  stubs.dialogs.nextFile = SamplePath("Barcode.4SP");
  page.Command1_Click();
  page.Command11_Click();
  EXPECT_TRUE(page.txtSeiriPlgDir->text().isEmpty());
  EXPECT_EQ(live.SeiriPlgFile, "");
  EXPECT_EQ(page.List1->count(), 0);
  EXPECT_TRUE(page.txtPlginComment->toPlainText().isEmpty());
  EXPECT_EQ(console.corps.size(), 4);
  EXPECT_EQ(console.preview, QSize(3300, 2400));
}

TEST_F(SeirikenPageTest, TypedPathAndDateControlsAreLive) {
  SeirikenPage page{live};
  page.txtSeiriPlgDir->setText("/somewhere/typed.4SP");
  EXPECT_EQ(live.SeiriPlgFile, "/somewhere/typed.4SP");
  EXPECT_EQ(page.List1->count(), 0) << "typing loads nothing";
  page.chkUseSeiriPrev->click();  // the date frame takes clicks only while shown
  page.Option4[2]->click();
  EXPECT_EQ(live.DateFixed, kOptionOn);
  EXPECT_EQ(live.DateSystemPrint, 0);

  const QString before = page.Label10->text();
  stubs.dialogs.nextDateResult = 0;
  page.Command7_Click();
  EXPECT_EQ(page.Label10->text(), before);
  stubs.dialogs.nextDateResult = 1;
  stubs.dialogs.nextDate.wYear = 2027;
  stubs.dialogs.nextDate.wMonth = 3;
  stubs.dialogs.nextDate.wDay = 9;
  page.Command7_Click();
  EXPECT_EQ(page.Label10->text(), "2027/03/09");
  EXPECT_EQ(live.FixedDate, "2027/03/09");
}

// A board loads its settings before the page is built: the live values, the load and the
// error box are those the page's own loading gives, and a page built afterwards shows them.
TEST_F(SeirikenPageTest, LoadingWithoutThePageDoesWhatThePageDoes) {
  struct Case {
    const char* what;
    int16_t use, print, route, fixed;
    QString plugin;
  };
  const QString broken = dir.write("broken.4SP", "[Plugin]\nFormat=4SP\n");
  const Case cases[] = {
      {"a plug-in that loads, one date mode", 1, 0, kOptionOn, 0, SamplePath("Barcode.4SP")},
      {"every date mode set: the last stays", 2, kOptionOn, 1, kOptionOn, SamplePath("Standard.4SP")},
      {"no date mode, preview off", 0, 0, 0, 0, SamplePath("Standard.4SP")},
      {"a plug-in that does not load", -1, 1, 0, 0, broken},
      {"a plug-in that is gone", 1, 0, 0, 0, dir.path("gone.4SP")},
      {"none", 1, 0, 0, kOptionOn, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeirikenInfo stored;
    stored.UseSeiriPrev = c.use;
    stored.SeiriPlgFile = c.plugin;
    stored.DateSystemPrint = c.print;
    stored.DateSystemRoute = c.route;
    stored.DateFixed = c.fixed;
    stored.FixedDate = "2024/02/29";

    SeirikenInfo byPage = live;
    stubs.boxes.shown.clear();
    SeirikenPage page{byPage};
    Console console;
    console.attach(page);
    page.SetFromSettings(stored);
    const auto pageBoxes = stubs.boxes.shown;

    SeirikenInfo without = live;
    stubs.boxes.shown.clear();
    const mdlSeiriken::PlginLoad load = SeirikenPage::LoadWithoutPage(without, stored);
    EXPECT_EQ(without, byPage);
    ASSERT_EQ(stubs.boxes.shown.size(), pageBoxes.size());
    for (qsizetype i = 0; i < pageBoxes.size(); ++i) {
      EXPECT_EQ(stubs.boxes.shown[i].text, pageBoxes[i].text);
      EXPECT_EQ(stubs.boxes.shown[i].title, pageBoxes[i].title);
    }
    if (load.code != 0) {
      EXPECT_EQ(load.previewTwips, console.preview);
      EXPECT_EQ(load.addCorps ? load.corps : QStringList(), console.corps);
    }

    // Built afterwards, the page shows the same as the one that loaded.
    SeirikenPage later{without, nullptr, SeirikenPage::StartDate::Live};
    later.ShowLoaded(load);
    EXPECT_EQ(without, byPage) << "building the page changes no live value";
    EXPECT_EQ(Items(later.List1), Items(page.List1));
    EXPECT_EQ(later.txtPlginComment->toPlainText(), page.txtPlginComment->toPlainText());
    EXPECT_EQ(later.txtSeiriPlgDir->text(), page.txtSeiriPlgDir->text());
    EXPECT_EQ(later.chkUseSeiriPrev->isChecked(), page.chkUseSeiriPrev->isChecked());
    EXPECT_EQ(later.Label10->text(), page.Label10->text());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(later.Option4[i]->isChecked(), page.Option4[i]->isChecked()) << i;
  }
}
