// KeyDialog: the action table, the selected action's keys, and the key recorder.
#include "console/KeyDialog.h"

#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kRecordCaption = QStringLiteral("キーを追加");
const QString kRecordingCaption = QStringLiteral("キーを押してください…");
}  // namespace

// ---- KeyRecorder ---------------------------------------------------------------------------

KeyRecorder::KeyRecorder(QWidget* parent) : QPushButton(kRecordCaption, parent) {
  setObjectName(QStringLiteral("cmdKeyRecord"));
  setCheckable(true);
  setAutoDefault(false);
  connect(this, &QPushButton::toggled, this, [this] { showState(); });
  showState();
}

void KeyRecorder::startRecording() {
  setChecked(true);
  setFocus(Qt::OtherFocusReason);
}

void KeyRecorder::stopRecording() { setChecked(false); }

void KeyRecorder::showState() {
  setText(isChecked() ? kRecordingCaption : kRecordCaption);
  setAccessibleName(text());
  setToolTip(isChecked() ? QStringLiteral("割り当てるキーを押します。やめるにはもう一度押します")
                         : QStringLiteral("選んだ操作にキーを一つ加えます"));
}

bool KeyRecorder::event(QEvent* e) {
  if (isChecked()) {
    switch (e->type()) {
      // Claim every key before shortcuts, focus moves and the dialog's Esc / Enter see it.
      case QEvent::ShortcutOverride:
        e->accept();
        return true;
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        e->accept();
        if (k->isAutoRepeat()) return true;
        if (std::optional<QKeyCombination> key = KeyFromEvent(k->key(), k->modifiers(), k->text())) {
          setChecked(false);
          emit recorded(*key);
        }
        return true;  // a modifier alone: wait for the key it goes with
      }
      case QEvent::KeyRelease:
        e->accept();
        return true;
      default:
        break;
    }
  }
  return QPushButton::event(e);
}

void KeyRecorder::focusOutEvent(QFocusEvent* e) {
  // Going elsewhere (a click on the table) ends the recording; a popup does not.
  if (e->reason() != Qt::PopupFocusReason) setChecked(false);
  QPushButton::focusOutEvent(e);
}

// ---- KeyDialog -----------------------------------------------------------------------------

KeyDialog::KeyDialog(const KeyMap& map, const QString& note, QWidget* parent)
    : QDialog(parent), map_(map) {
  setObjectName(QStringLiteral("dlgKeys"));
  setWindowTitle(QStringLiteral("キー操作"));
  setAccessibleName(windowTitle());

  auto* intro = new QLabel(
      QStringLiteral("操作を選んで「キーを追加」を押し、割り当てるキーを押します。"
                     "フットスイッチやプレゼンターのキー（F13～F24、メディアキー、文字キー）も使えます。"),
      this);
  intro->setWordWrap(true);

  table_ = new QTreeWidget(this);
  table_->setObjectName(QStringLiteral("tblKeys"));
  table_->setAccessibleName(QStringLiteral("操作とキー"));
  table_->setColumnCount(2);
  table_->setHeaderLabels({QStringLiteral("操作"), QStringLiteral("キー")});
  table_->setRootIsDecorated(false);
  table_->setUniformRowHeights(true);
  table_->setAllColumnsShowFocus(true);
  for (const KeyActionInfo& info : KeyActions()) {
    auto* item = new QTreeWidgetItem(table_);
    item->setText(0, QString::fromUtf8(info.caption));
    item->setData(0, Qt::UserRole, int(info.action));
  }
  table_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table_->setMinimumSize(460, 300);

  auto* keysCaption = new QLabel(QStringLiteral("選んだ操作のキー："), this);
  keys_ = new QListWidget(this);
  keys_->setObjectName(QStringLiteral("lstActionKeys"));
  keys_->setAccessibleName(QStringLiteral("選んだ操作のキー"));
  keys_->setMaximumHeight(90);

  recorder_ = new KeyRecorder(this);
  remove_ = new QPushButton(QStringLiteral("キーを削除"), this);
  remove_->setObjectName(QStringLiteral("cmdKeyRemove"));
  remove_->setAutoDefault(false);
  defaults_ = new QPushButton(QStringLiteral("すべて既定に戻す"), this);
  defaults_->setObjectName(QStringLiteral("cmdKeyDefaults"));
  defaults_->setAutoDefault(false);

  note_ = new QLabel(note, this);
  note_->setObjectName(QStringLiteral("lblKeyNote"));
  note_->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* side = new QVBoxLayout;
  side->addWidget(recorder_);
  side->addWidget(remove_);
  side->addStretch(1);
  side->addWidget(defaults_);
  auto* keyRow = new QHBoxLayout;
  keyRow->addWidget(keys_, 1);
  keyRow->addLayout(side);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(table_, 1);
  layout->addWidget(keysCaption);
  layout->addLayout(keyRow);
  layout->addWidget(note_);
  layout->addWidget(buttons);

  connect(table_, &QTreeWidget::currentItemChanged, this, [this] { refreshKeys(); });
  connect(recorder_, &KeyRecorder::recorded, this, &KeyDialog::onRecorded);
  connect(remove_, &QPushButton::clicked, this, &KeyDialog::removeSelected);
  connect(defaults_, &QPushButton::clicked, this, &KeyDialog::restoreDefaults);
  connect(keys_, &QListWidget::currentRowChanged, this,
          [this](int row) { remove_->setEnabled(row >= 0); });

  refreshTable();
  selectAction(KeyAction::DataForward);
}

KeyAction KeyDialog::currentAction() const {
  const QTreeWidgetItem* item = table_->currentItem();
  return item ? KeyAction(item->data(0, Qt::UserRole).toInt()) : KeyAction::DataForward;
}

void KeyDialog::selectAction(KeyAction a) {
  table_->setCurrentItem(table_->topLevelItem(int(a)));
  refreshKeys();
}

void KeyDialog::refreshTable() {
  for (int i = 0; i < table_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = table_->topLevelItem(i);
    const QList<QKeyCombination>& keys = map_.keys(KeyAction(item->data(0, Qt::UserRole).toInt()));
    item->setText(1, keys.isEmpty() ? QStringLiteral("（なし）") : KeysText(keys));
  }
}

void KeyDialog::refreshKeys() {
  keys_->clear();
  for (QKeyCombination k : map_.keys(currentAction())) {
    auto* item = new QListWidgetItem(KeyText(k), keys_);
    item->setData(Qt::UserRole, k.toCombined());
  }
  remove_->setEnabled(keys_->currentRow() >= 0);
}

void KeyDialog::onRecorded(QKeyCombination key) {
  const KeyAction a = currentAction();
  const QString action = QString::fromUtf8(InfoOf(a).caption);
  std::optional<KeyAction> takenFrom;
  if (!map_.assign(a, key, &takenFrom)) {
    note_->setText(QStringLiteral("一つの操作に割り当てられるキーは %1 個までです。")
                       .arg(KeyMap::kMaxKeysPerAction));
    return;
  }
  if (takenFrom)
    note_->setText(QStringLiteral("「%1」を「%2」から外し、「%3」に割り当てました。")
                       .arg(KeyText(key), QString::fromUtf8(InfoOf(*takenFrom).caption), action));
  else
    note_->setText(QStringLiteral("「%1」を「%2」に割り当てました。").arg(KeyText(key), action));
  if (const QString warning = KeyUseWarning(key); !warning.isEmpty())
    note_->setText(note_->text() + QLatin1Char('\n') + warning);
  refreshTable();
  refreshKeys();
  keys_->setCurrentRow(int(map_.keys(a).indexOf(key)));
}

void KeyDialog::removeSelected() {
  const QListWidgetItem* item = keys_->currentItem();
  if (!item) return;
  const QKeyCombination key = QKeyCombination::fromCombined(item->data(Qt::UserRole).toInt());
  map_.remove(currentAction(), key);
  note_->setText(QStringLiteral("「%1」を外しました。").arg(KeyText(key)));
  refreshTable();
  refreshKeys();
}

void KeyDialog::restoreDefaults() {
  map_ = KeyMap::Defaults();
  note_->setText(QStringLiteral("すべての操作を既定のキーに戻しました。"));
  refreshTable();
  refreshKeys();
}

bool KeyDialog::Run(QWidget* owner, KeyMap& map, const QString& note) {
  KeyDialog dialog(map, note, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  map = dialog.map();
  return true;
}
