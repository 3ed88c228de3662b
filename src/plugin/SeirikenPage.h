// SeirikenPage: the options dialog's ticket-preview page (frame Frame1(5)). Its controls edit
// the seiriken group of the live settings the moment they change; the rules it follows are in
// mdlSeiriken. The console's company list and preview area belong to the console, so the page
// tells it through signals what to do with them.
#pragma once

#include "plugin/mdlSeiriken.h"
#include "settings/SettingsRecord.h"

#include <QSize>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class SeirikenPage : public QWidget {
  Q_OBJECT
public:
  // Where a new page's fixed date comes from: today's (and so it becomes the live one), for a
  // page built before the settings file is read; the live one for a page built after it.
  enum class StartDate { Today, Live };

  // Takes the live values, the fixed date as `date` says. `live` is the owner's live ticket
  // settings, which outlive the page.
  explicit SeirikenPage(SeirikenInfo& live, QWidget* parent = nullptr, StartDate date = StartDate::Today);

  // What SetFromSettings does where no page is built yet: `live` takes the values as the
  // page's controls would hold them, and the plug-in they name is loaded (with the same error
  // box). The load comes back for the owner to pass on as the page's signals would, and to show
  // on a page built later (ShowLoaded).
  static mdlSeiriken::PlginLoad LoadWithoutPage(SeirikenInfo& live, const SeirikenInfo& s);

  // Shows a load made before the page was built: its capability lines and comment, no signal.
  void ShowLoaded(const mdlSeiriken::PlginLoad& load);

  // Loads a plug-in and shows what it can do; 0 = not loaded (nothing changed), 2 = loaded.
  // Silent: the chooser shows the error box, a stored plug-in that fails at start-up does not.
  int32_t SetPlgin(const QString& path);

  // The page's part of SetOptionInfo / GetOptionInfo, in the record's order. Loading ends
  // with SetPlgin on the loaded path, its result ignored.
  void SetFromSettings(const SeirikenInfo& s);
  void GetToSettings(SeirikenInfo& s) const;

  // The buttons' handlers, callable as the dialog's own events are.
  void Command1_Click();   // "..." the plug-in chooser
  void Command11_Click();  // clear the plug-in
  void Command7_Click();   // "日付選択..."

  QCheckBox* chkUseSeiriPrev;
  QGroupBox* Frame10;
  QLabel* Label2;
  QLineEdit* txtSeiriPlgDir;
  QPushButton* Command1;
  QPushButton* Command11;
  QLabel* Label11;
  QListWidget* List1;
  QLabel* Label13;
  QPlainTextEdit* txtPlginComment;
  QGroupBox* Frame7;
  std::array<QRadioButton*, 3> Option4;
  QLabel* Label10;
  QPushButton* Command7;
  QLabel* Label14;

signals:
  void corpListCleared();                      // empty the console's Combo1
  void corpsAdded(const QStringList& names);   // append to the console's Combo1
  void previewSizeChanged(const QSize& twips); // resize the console's picSeirikenPrev

private:
  SeirikenInfo& live_;
  int32_t show(const mdlSeiriken::PlginLoad& load);
  void setFixedDate(const QString& text);
  void showFrames(bool on);
  void storeDateModes();
  QButtonGroup* dateGroup_;
};
