// The options dialog edits the live settings the moment a control changes; its choosers fill
// the controls; opening a data folder goes to the desktop; closing only hides.
#include "test_frmOptionFixture.h"

#include "settings/OptionPages.h"
#include "settings/frmOptionWidgets.h"
#include "support/KVP4Res.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>
#include <functional>

namespace {

using OptionLive = OptionDialogTest;

TEST_F(OptionLive, TypingInAPathBoxChangesTheSettingAtOnce) {
  showPage(0);
  auto* box = find<QLineEdit>(QStringLiteral("Text2_0"));
  box->setFocus();
  typeText(box, QStringLiteral("/srv/運賃"));
  EXPECT_EQ(box->text(), QStringLiteral("/srv/運賃"));
  EXPECT_EQ(settings().dataDir.FareDataDir, QStringLiteral("/srv/運賃"));
}

TEST_F(OptionLive, EveryKindOfControlWritesItsField) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<bool(const SettingsRecord&)> holds;
  };
  const Case cases[] = {
      {"check box", [this] { click(QStringLiteral("Check2")); },
       [](const SettingsRecord& r) { return r.panel.SeiriNumZeroPad == 1; }},
      {"check box off", [this] { click(QStringLiteral("Check1")); },
       [](const SettingsRecord& r) { return r.panel.UseSeiriNumAuto == 0; }},
      {"option pair", [this] { click(QStringLiteral("Option2_1")); },
       [](const SettingsRecord& r) {
         return r.sound.StepSoundByColumn == kOptionOn && r.sound.StepSoundAlways == 0;
       }},
      {"playback", [this] { click(QStringLiteral("Option6_0")); },
       [](const SettingsRecord& r) { return r.sound.StepSoundSync == kOptionOn && r.sound.StepSoundAsync == 0; }},
      {"pre-tape playback", [this] { click(QStringLiteral("Option7_1")); },
       [](const SettingsRecord& r) {
         return r.sound.PreTapeSoundAsync == kOptionOn && r.sound.PreTapeSoundSync == 0;
       }},
      {"panel face",
       [this] {
         click(QStringLiteral("Option3_1"));  // the per-state frames are disabled until then
         click(QStringLiteral("Option3_5"));
       },
       [](const SettingsRecord& r) { return r.panel.PanelOn2User == kOptionOn && r.panel.PanelOn2Builtin == 0; }},
      {"list", [this] { find<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(4); },
       [](const SettingsRecord& r) { return r.sound.StepSoundColumn == 4; }},
      {"label mode", [this] { find<QComboBox>(QStringLiteral("Combo2"))->setCurrentIndex(9); },
       [](const SettingsRecord& r) { return r.panel.SeiriNumMode == 9; }},
      {"data column", [this] { find<QComboBox>(QStringLiteral("Combo4_4"))->setCurrentIndex(120); },
       [](const SettingsRecord& r) { return r.degitColor.DataColumnIndex == 120; }},
      {"sound path", [this] { find<QLineEdit>(QStringLiteral("txtSelectSound_9"))->setText(QStringLiteral("b.mp3")); },
       [](const SettingsRecord& r) { return r.sound.StepSound2 == QStringLiteral("b.mp3"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_TRUE(c.holds(settings()));
  }
}

TEST_F(OptionLive, LoadingKeepsEveryValueAsStored) {
  // Reading from settings() while the controls write to it must not lose a value on the way.
  SettingsRecord want = SettingsRecord::DesignDefaults();
  want.dataDir = {QStringLiteral("/f"), QStringLiteral("/t")};
  want.panel.UseSeiriNumAuto = 1;
  want.panel.SeiriNumColor = {0x010203, 0x040506, 0x070809};
  want.panel.SeiriNumMode = 5;
  want.panel.SeiriNumZeroPad = 1;
  want.panel.PanelAuto = 0;
  want.panel.PanelManual = kOptionOn;
  want.panel.PanelOffBuiltin = 0;
  want.panel.PanelOffUser = kOptionOn;
  want.panel.PanelOn1Builtin = 0;
  want.panel.PanelOn1User = kOptionOn;
  want.panel.PanelOn2Builtin = kOptionOn;
  want.panel.PanelOn2User = 0;
  want.panel.UserPanelFile = {QStringLiteral("a.bmp"), QStringLiteral("b.gif"), QStringLiteral("c.jpg")};
  want.degitColor = {0x111111, 0x222222, 0x333333, 1, 4, 1, 1, 5, 1, 6, 1, 149, 49};
  want.chimei = {0x444444, 0x555555, 4, 1};
  want.sound.RouteSetSound = QStringLiteral("r.wav");
  want.sound.ResetSound = QStringLiteral("reset.wav");
  want.sound.StepSoundAlways = 0;
  want.sound.StepSoundByColumn = kOptionOn;
  want.sound.StepSoundSync = kOptionOn;
  want.sound.StepSoundAsync = 0;
  want.sound.StepSound = QStringLiteral("s.wav");
  want.sound.StepSoundColumn = 77;
  want.sound.StepSound1 = QStringLiteral("1.wav");
  want.sound.StepSound2 = QStringLiteral("2.mp3");
  want.sound.StepSound3 = QStringLiteral("3.mid");
  want.sound.PreTapeSoundAlways = 0;
  want.sound.PreTapeSoundByFlag = kOptionOn;
  want.sound.PreTapeSoundSync = 0;
  want.sound.PreTapeSoundAsync = kOptionOn;
  want.sound.PreTapeSound = QStringLiteral("p.wav");
  want.sound.PreTapeSound1 = QStringLiteral("p1.wav");
  want.sound.PreTapeSound2 = QStringLiteral("p2.wav");
  want.sound.PreTapeSound3 = QStringLiteral("p3.wav");
  settings() = want;
  dlg().refreshFromLive();

  const SettingsRecord& got = settings();
  EXPECT_EQ(got.dataDir.FareDataDir, want.dataDir.FareDataDir);
  EXPECT_EQ(got.dataDir.TapeDataDir, want.dataDir.TapeDataDir);
  const auto& p = got.panel;
  EXPECT_EQ(p.UseSeiriNumAuto, 1);
  EXPECT_EQ(p.SeiriNumColor, want.panel.SeiriNumColor);
  EXPECT_EQ(p.SeiriNumMode, 5);
  EXPECT_EQ(p.SeiriNumZeroPad, 1);
  EXPECT_EQ(std::vector<int>({p.PanelAuto, p.PanelManual, p.PanelOffBuiltin, p.PanelOffUser,
                              p.PanelOn1Builtin, p.PanelOn1User, p.PanelOn2Builtin, p.PanelOn2User}),
            std::vector<int>({0, -1, 0, -1, 0, -1, -1, 0}));
  EXPECT_EQ(p.UserPanelFile, want.panel.UserPanelFile);
  const auto& d = got.degitColor;
  EXPECT_EQ(std::vector<long>({long(d.DegitBackColor), long(d.DegitBaseForeColor), long(d.DegitForeColor),
                               d.ShowStopOrder, d.StopOrderCell, d.CountFromZero, d.ShowSeiriNum,
                               d.SeiriNumCell, d.ShowRouteNum, d.RouteNumCell, d.ShowDataColumn,
                               d.DataColumnIndex, d.DataColumnCell}),
            std::vector<long>({0x111111, 0x222222, 0x333333, 1, 4, 1, 1, 5, 1, 6, 1, 149, 49}));
  EXPECT_EQ(got.chimei.ChimeiBackColor, 0x444444u);
  EXPECT_EQ(got.chimei.ChimeiForeColor, 0x555555u);
  EXPECT_EQ(got.chimei.ChimeiFontMode, 4);
  EXPECT_EQ(got.chimei.ChimeiFontBold, 1);
  const auto& s = got.sound;
  EXPECT_EQ(QStringList({s.RouteSetSound, s.ResetSound, s.StepSound, s.StepSound1, s.StepSound2,
                         s.StepSound3, s.PreTapeSound, s.PreTapeSound1, s.PreTapeSound2, s.PreTapeSound3}),
            QStringList({QStringLiteral("r.wav"), QStringLiteral("reset.wav"), QStringLiteral("s.wav"),
                         QStringLiteral("1.wav"), QStringLiteral("2.mp3"), QStringLiteral("3.mid"),
                         QStringLiteral("p.wav"), QStringLiteral("p1.wav"), QStringLiteral("p2.wav"),
                         QStringLiteral("p3.wav")}));
  EXPECT_EQ(std::vector<int>({s.StepSoundAlways, s.StepSoundByColumn, s.StepSoundSync, s.StepSoundAsync,
                              s.StepSoundColumn, s.PreTapeSoundAlways, s.PreTapeSoundByFlag,
                              s.PreTapeSoundSync, s.PreTapeSoundAsync}),
            std::vector<int>({0, -1, -1, 0, 77, 0, -1, 0, -1}));

  // The controls show it too.
  EXPECT_TRUE(find<QRadioButton>(QStringLiteral("Option3_6"))->isChecked());
  EXPECT_TRUE(find<QRadioButton>(QStringLiteral("Option3_2"))->isChecked());
  EXPECT_TRUE(find<QRadioButton>(QStringLiteral("Option3_4"))->isChecked());
  EXPECT_TRUE(find<QRadioButton>(QStringLiteral("Option2_3"))->isChecked());
  EXPECT_EQ(find<QComboBox>(QStringLiteral("Combo3"))->currentText(), QStringLiteral("英数字はゴシック、それ以外は明朝"));
  EXPECT_EQ(find<QComboBox>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("78"));
  EXPECT_EQ(find<ColorButton>(QStringLiteral("Command9_1"))->color(), 0x555555u);
  EXPECT_EQ(find<ColorButton>(QStringLiteral("Command5_2"))->color(), 0x070809u);
}

TEST_F(OptionLive, FolderChooserFillsItsBoxUnlessCancelled) {
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* box = find<QLineEdit>(QStringLiteral("Text2_%1").arg(i));
    stubs.dialogs.nextFolder = QStringLiteral("/srv/データ%1").arg(i);
    click(QStringLiteral("Command3_%1").arg(i));
    EXPECT_EQ(stubs.dialogs.lastTitle, QStringLiteral("フォルダーを選択してください"));
    EXPECT_EQ(box->text(), QStringLiteral("/srv/データ%1").arg(i));
    stubs.dialogs.nextFolder.clear();
    click(QStringLiteral("Command3_%1").arg(i));
    EXPECT_EQ(box->text(), QStringLiteral("/srv/データ%1").arg(i));
  }
  EXPECT_EQ(settings().dataDir.FareDataDir, QStringLiteral("/srv/データ0"));
  EXPECT_EQ(settings().dataDir.TapeDataDir, QStringLiteral("/srv/データ1"));
}

TEST_F(OptionLive, SoundChoosersFillTheirOwnBoxes) {
  using Field = std::function<const QString&(const SettingsRecord&)>;
  const std::pair<int, Field> sounds[] = {
      {0, [](const SettingsRecord& r) -> const QString& { return r.sound.RouteSetSound; }},
      {1, [](const SettingsRecord& r) -> const QString& { return r.sound.ResetSound; }},
      {3, [](const SettingsRecord& r) -> const QString& { return r.sound.PreTapeSound; }},
      {4, [](const SettingsRecord& r) -> const QString& { return r.sound.PreTapeSound1; }},
      {5, [](const SettingsRecord& r) -> const QString& { return r.sound.PreTapeSound2; }},
      {6, [](const SettingsRecord& r) -> const QString& { return r.sound.PreTapeSound3; }},
      {7, [](const SettingsRecord& r) -> const QString& { return r.sound.StepSound; }},
      {8, [](const SettingsRecord& r) -> const QString& { return r.sound.StepSound1; }},
      {9, [](const SettingsRecord& r) -> const QString& { return r.sound.StepSound2; }},
      {10, [](const SettingsRecord& r) -> const QString& { return r.sound.StepSound3; }},
  };
  for (const auto& [i, field] : sounds) {
    SCOPED_TRACE(i);
    const QString file = QStringLiteral("/snd/音%1.wav").arg(i);
    stubs.dialogs.nextFile = file;
    stubs.dialogs.lastTitle.clear();
    click(QStringLiteral("cmdSelectSound_%1").arg(i));
    EXPECT_EQ(stubs.dialogs.lastTitle, QStringLiteral("サウンドの選択"));
    EXPECT_EQ(stubs.dialogs.lastFilter, OptionPages::SoundFilter());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtSelectSound_%1").arg(i))->text(), file);
    EXPECT_EQ(field(settings()), file);
    stubs.dialogs.nextFile.clear();
    click(QStringLiteral("cmdSelectSound_%1").arg(i));
    EXPECT_EQ(field(settings()), file);
  }
}

TEST_F(OptionLive, PanelImageChoosersFillTheirOwnBoxes) {
  stubs.dialogs.nextFile = QStringLiteral("/img/never.bmp");
  click(QStringLiteral("Command6_0"));  // disabled while the built-in panels are automatic
  EXPECT_TRUE(stubs.dialogs.lastTitle.isEmpty());
  click(QStringLiteral("Option3_1"));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    stubs.dialogs.nextFile = QStringLiteral("/img/face%1.bmp").arg(k);
    click(QStringLiteral("Command6_%1").arg(k));
    EXPECT_EQ(stubs.dialogs.lastTitle, QStringLiteral("パネル画像の選択"));
    EXPECT_EQ(stubs.dialogs.lastFilter, OptionPages::PanelImageFilter());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtSelectPanel_%1").arg(k))->text(), stubs.dialogs.nextFile);
    EXPECT_EQ(settings().panel.UserPanelFile[size_t(k)], stubs.dialogs.nextFile);
  }
}

// A colour chooser that also edits the custom colours, as the user may.
class CustomColourDialogs : public testsupport::FakeDialogs {
public:
  uint32_t seenCustom0 = 0;
  int32_t chooseColor(QWidget*, uint32_t& color, KVP4Res::CustomColors& custom) override {
    seenCustom0 = custom[0];
    custom[16] = 0xABCDEF;
    if (nextColorResult) color = nextColor;
    return nextColorResult;
  }
};

TEST_F(OptionLive, ColourButtonsTakeTheChosenColourUnlessCancelled) {
  CustomColourDialogs colours;
  KVP4Res::setDialogs(&colours);
  settings().CustColors[0] = 0x13579B;
  struct Case {
    const char* button;
    std::function<uint32_t(const SettingsRecord&)> field;
  };
  const Case cases[] = {
      {"Command5_0", [](const SettingsRecord& r) { return r.panel.SeiriNumColor[0]; }},
      {"Command5_2", [](const SettingsRecord& r) { return r.panel.SeiriNumColor[2]; }},
      {"Command8_1", [](const SettingsRecord& r) { return r.degitColor.DegitBaseForeColor; }},
      {"Command9_0", [](const SettingsRecord& r) { return r.chimei.ChimeiBackColor; }},
      {"Command9_1", [](const SettingsRecord& r) { return r.chimei.ChimeiForeColor; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto* button = find<ColorButton>(QLatin1String(c.button));
    const uint32_t before = button->color();
    colours.nextColorResult = 0;
    colours.nextColor = 0x0000FF;
    button->click();
    EXPECT_EQ(button->color(), before);
    EXPECT_EQ(c.field(settings()), before);
    colours.nextColorResult = 1;
    button->click();
    EXPECT_EQ(button->color(), 0x0000FFu);
    EXPECT_EQ(c.field(settings()), 0x0000FFu);
    EXPECT_EQ(colours.seenCustom0, 0x13579Bu);
  }
  // The custom colours the user edited are kept with the settings.
  EXPECT_EQ(settings().CustColors[16], 0xABCDEFu);
  KVP4Res::setDialogs(&stubs.dialogs);
}

// Stands in for the desktop's file manager.
class FolderOpener : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
public slots:
  void open(const QUrl& url) { opened.append(url); }
};

TEST_F(OptionLive, ExplorerButtonsOpenTheFolderAsTyped) {
  FolderOpener opener;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
  // Shell characters are part of the name: nothing runs them.
  const QString odd = QStringLiteral("/srv/放送 data; rm -rf ~ $(x)");
  find<QLineEdit>(QStringLiteral("Text2_1"))->setText(odd);
  find<QLineEdit>(QStringLiteral("Text2_0"))->setText(QStringLiteral("/srv/fare"));
  click(QStringLiteral("Command10_1"));
  click(QStringLiteral("Command10_0"));
  // An empty folder is passed too, and quietly opens nothing.
  find<QLineEdit>(QStringLiteral("Text2_0"))->clear();
  click(QStringLiteral("Command10_0"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(opener.opened.size(), 2);
  EXPECT_EQ(opener.opened[0].toLocalFile(), odd);
  EXPECT_EQ(opener.opened[1].toLocalFile(), QStringLiteral("/srv/fare"));
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
}

TEST_F(OptionLive, ClosingOrEscapeOnlyHides) {
  find<QLineEdit>(QStringLiteral("Text2_0"))->setText(QStringLiteral("/kept"));
  dlg().show();
  EXPECT_FALSE(dlg().close());
  EXPECT_FALSE(dlg().isVisible());
  dlg().show();
  pressKey(&dlg(), Qt::Key_Escape);
  EXPECT_FALSE(dlg().isVisible());
  EXPECT_EQ(settings().dataDir.FareDataDir, QStringLiteral("/kept"));
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("Text2_0"))->text(), QStringLiteral("/kept"));
}

}  // namespace

#include "test_frmOptionLive.moc"
