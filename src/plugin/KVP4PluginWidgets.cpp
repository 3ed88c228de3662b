// KVP4Plugin: the two bridge calls that fill a control with what the plug-in holds.
#include "plugin/KVP4Plugin.h"

#include "plugin/SeirikenPlugin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

int32_t KV4_SetPlgComment(const QString& path, QWidget* textBox) {
  const auto r = Seiriken::Load(path);
  if (!r.plugin || !textBox) return 0;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox)) plain->setPlainText(r.plugin->comment);
  else if (auto* rich = qobject_cast<QTextEdit*>(textBox)) rich->setPlainText(r.plugin->comment);
  else if (auto* line = qobject_cast<QLineEdit*>(textBox)) line->setText(r.plugin->comment);
  else return 0;
  return 1;
}

int32_t KV4_SetCorpAddList(const QString& path, QWidget* list) {
  const auto r = Seiriken::Load(path);
  if (!r.plugin || !list) return 0;
  if (auto* combo = qobject_cast<QComboBox*>(list)) {
    // Adding names selects nothing: an empty list that gets names still has no company chosen
    // (Qt would pick the first one by itself).
    const int selected = combo->currentIndex();
    combo->addItems(r.plugin->corps);
    combo->setCurrentIndex(selected);
  }
  else if (auto* items = qobject_cast<QListWidget*>(list)) items->addItems(r.plugin->corps);
  else return 0;
  return 1;
}
