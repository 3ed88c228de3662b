// frmOption: the options dialog ("オプション"), created once and only ever hidden.
//
// Its controls edit the live settings (the owner's record) the moment they change; every other
// part reads them when it needs a value. The panel's colours, labels, strip and face take the values only at "OK" (SetProp).
// Controls carry their names as objectName ("Check3_4", "Combo4_0", "txtSelectSound_7").
#pragma once

#include "settings/SettingsRecord.h"
#include "support/Errors.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ColorButton;
class M_Degit;
class PageButton;
struct Look;
struct SeirikenInfo;
struct SettingsRecord;
namespace SettingsFields {
struct Field;
}

// A stored value that its control cannot hold (a list index past the end of its list) is the
// board's "invalid property value" (ErrorNo::InvalidPropertyValue): the settings loader reports it.
using OptionValueError = BoardError;

class frmOption : public QDialog {
  Q_OBJECT
public:
  // `live` is the owner's and outlives the dialog.
  explicit frmOption(SettingsRecord& live, QWidget* parent = nullptr);
  SettingsRecord& live() { return live_; }

  // Start-up: the controls take what the live settings hold by then (the model defaults);
  // nothing shows.
  void LoadHidden();

  // Sets every control of pages 0 to 4 from the live settings, in the order of the transfer;
  // check boxes and option buttons run their enabling rules as if clicked. A list index
  // outside its list throws OptionValueError at that value: the values before it stay applied
  // and the live settings are left holding exactly what the controls show.
  void refreshFromLive();

  // refreshFromLive, plus what loading the settings also does on the way: the backlight switch
  // after the panel pictures (backlightRequested), and loading the ticket plug-in at the end.
  // Throws as refreshFromLive does.
  void SetOptionInfo();
  // The live settings are already current: nothing to collect.
  void GetOptionInfo();

  // Page 5 ("整理券プレビュー"): the frame the ticket plug-in page is put into, and the page the
  // owner put there with what loads its values at the end of the transfer.
  QWidget* seirikenPageHost() const;
  void setSeirikenPage(QWidget* page, std::function<void(const SeirikenInfo&)> load);
  QWidget* seirikenPage() const { return seirikenPage_; }
  // Page 6 ("Web表示とリモート操作"): the frame the owner puts the server's page into.
  QWidget* serverPageHost() const;

  // What "試聴" on a sound's box does: plays the file and says why it cannot be heard (empty
  // when it plays). The owner gives it the board's sound channels.
  using SoundTrial = std::function<QString(const QString& path)>;
  void setSoundTrial(SoundTrial trial) { soundTrial_ = std::move(trial); }
  // "試聴" of the sound in `box` (one of the sound page's path boxes): a message when it cannot
  // be heard.
  void TrySound(QLineEdit* box);

  // The controls bound to the settings, by their names in the settings table, in the order
  // of the transfer.
  const QStringList& boundControls() const { return boundControls_; }

signals:
  // The settings' panel pictures have just been loaded: the backlight switch shows them.
  void backlightRequested();
  // "OK": the panel takes what the dialog shows (SetProp).
  void applied();
  // A sound file was chosen for one of the sound page's boxes (a MIDI one gets its SoundFont
  // ready, so that it starts as fast as a WAV).
  void soundChosen(const QString& path);

protected:
  // The other parts keep reading the controls: closing only hides, and applies as "OK" does.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  static constexpr int kPages = 7;
  // ---- building (frmOptionPages.cpp) ----
  void buildPageButtons();
  void buildPage0();
  void buildPage1();
  void buildPage2();
  void buildPage3();
  void buildPage4();
  void buildOkButton();
  void bindSettings();
  void AddComboItem();

  // ---- event handling ----
  void Option1_Click(int index);
  void Option5_Click(int index);
  void Command4_Click();
  void Command3_Click(int index);
  void Command10_Click(int index);
  void cmdSelectSound_Click(int index);
  void Command6_Click(int index);
  void Command8_Click(int index);
  void Check1_Click();
  void Check3_Click(int index);
  void Option3_Click();
  QString GetPathString(const QString& initial);
  void GetBtnColor(ColorButton& button);
  void showDigitColorsInPreview();
  // "表示の見た目...": a look's colours into the colour buttons, to be changed as before.
  void applyLook(const Look& look);
  // Page 5's part of the transfer, which ends by loading the stored plug-in (silently).
  void SetPlginHook(const SettingsRecord& loaded);

  // One step of the transfer between the live settings and the controls, in the file's order.
  enum class Step { Value, Backlight, Preview, Plugin };
  struct Item {
    Step step = Step::Value;
    std::function<void(SettingsRecord&)> load;  // control <- a copy of the record
    std::function<void()> store;                      // live settings <- control
  };
  void loadItems(bool withSideEffects);
  void storeAllToLive();
  void bindText(QLineEdit* box, std::function<QString&(SettingsRecord&)> field);
  void bindCheck(QCheckBox* box, std::function<int16_t&(SettingsRecord&)> field);
  void bindOption(QRadioButton* button, std::function<int16_t&(SettingsRecord&)> field);
  void bindList(QComboBox* list, std::function<int16_t&(SettingsRecord&)> field);
  void bindColor(ColorButton* button, std::function<uint32_t&(SettingsRecord&)> field);
  void bindField(const SettingsFields::Field& field);
  void addStep(Step step);
  SettingsRecord& live_;
  std::vector<Item> items_;

  // ---- controls, by their names ----
  std::array<PageButton*, kPages> Option1_{};
  std::array<QGroupBox*, kPages> Frame1_{};
  QPushButton* Command4_ = nullptr;
  // page 0
  std::array<QLineEdit*, 2> Text2_{};
  std::array<QPushButton*, 2> Command3_{};
  std::array<QPushButton*, 2> Command10_{};
  // page 1
  std::array<QRadioButton*, 8> Option3_{};
  std::array<QGroupBox*, 3> Frame6_{};
  std::array<QLineEdit*, 3> txtSelectPanel_{};
  std::array<QPushButton*, 3> Command6_{};
  QCheckBox* Check1_ = nullptr;
  QGroupBox* Frame3_ = nullptr;
  QComboBox* Combo2_ = nullptr;
  QCheckBox* Check2_ = nullptr;
  std::array<ColorButton*, 3> Command5_{};
  // page 2
  std::array<ColorButton*, 3> Command8_{};
  M_Degit* M_Degit1_ = nullptr;
  QPushButton* cmdLooks_ = nullptr;
  std::array<QCheckBox*, 5> Check3_{};
  std::array<QComboBox*, 5> Combo4_{};
  // page 3
  std::array<ColorButton*, 2> Command9_{};
  QComboBox* Combo3_ = nullptr;
  QCheckBox* Check4_ = nullptr;
  // page 4
  std::array<QLineEdit*, 11> txtSelectSound_{};
  std::array<QPushButton*, 11> cmdSelectSound_{};
  std::array<QRadioButton*, 2> Option5_{};
  std::array<QGroupBox*, 2> Frame2_{};
  std::array<QRadioButton*, 4> Option2_{};
  QComboBox* Combo1_ = nullptr;
  std::array<QRadioButton*, 2> Option6_{};
  std::array<QRadioButton*, 2> Option7_{};
  // page 5
  QWidget* seirikenPage_ = nullptr;
  SoundTrial soundTrial_;
  std::function<void(const SeirikenInfo&)> loadSeirikenPage_;
  QStringList boundControls_;
};
