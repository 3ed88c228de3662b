// KeyDialog: "キー操作", the keys of every operator action, and a recorder that takes the next
// key pressed, whatever it is (F13 to F24 and media keys from a foot switch, a plain letter,
// Tab, Esc or Enter). It edits a copy of the key map; the owner saves what comes back.
#pragma once

#include "input/KeyMap.h"

#include <QDialog>
#include <QPushButton>

class QLabel;
class QListWidget;
class QTreeWidget;

// A button that, once pressed, takes the next key for itself instead of letting it move the
// focus, close the dialog or press a button. A second press or leaving it cancels.
class KeyRecorder : public QPushButton {
  Q_OBJECT
public:
  explicit KeyRecorder(QWidget* parent = nullptr);
  bool recording() const { return isChecked(); }
  void startRecording();
  void stopRecording();

signals:
  void recorded(QKeyCombination key);

protected:
  bool event(QEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

private:
  void showState();
};

class KeyDialog : public QDialog {
  Q_OBJECT
public:
  // `note`: what to tell the user at once, e.g. why the key file was not used.
  explicit KeyDialog(const KeyMap& map, const QString& note = QString(), QWidget* parent = nullptr);

  const KeyMap& map() const { return map_; }
  KeyAction currentAction() const;
  void selectAction(KeyAction a);

  QTreeWidget* actionTable() const { return table_; }
  QListWidget* actionKeys() const { return keys_; }
  KeyRecorder* recorder() const { return recorder_; }
  QPushButton* removeButton() const { return remove_; }
  QPushButton* defaultsButton() const { return defaults_; }
  QLabel* note() const { return note_; }

  // Runs the dialog modally; on OK `map` takes the user's keys.
  static bool Run(QWidget* owner, KeyMap& map, const QString& note = QString());

private:
  void onRecorded(QKeyCombination key);
  void removeSelected();
  void restoreDefaults();
  void refreshTable();
  void refreshKeys();

  KeyMap map_;
  QTreeWidget* table_;
  QListWidget* keys_;
  KeyRecorder* recorder_;
  QPushButton* remove_;
  QPushButton* defaults_;
  QLabel* note_;
};
