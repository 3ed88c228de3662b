// VoiceDialog: thin form over VoiceSettings; it only edits a copy.
#include "sound/VoiceDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>

namespace sound {

namespace {
QSlider* makeSlider(int lo, int hi, int value, const QString& name) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setRange(lo, hi);
  s->setValue(std::clamp(value, lo, hi));
  s->setAccessibleName(name);
  return s;
}
}  // namespace

VoiceDialog::VoiceDialog(QWidget* owner, const QString& title,
                         std::vector<const SpeechEngine*> engines, const VoiceSettings& settings)
    : QDialog(owner), engines_(std::move(engines)) {
  setWindowTitle(title);
  setObjectName(QStringLiteral("dlgVoiceAdjust"));
  engine_ = new QComboBox;
  engine_->setAccessibleName(QStringLiteral("音声エンジン"));
  voice_ = new QComboBox;
  voice_->setAccessibleName(QStringLiteral("声の種類"));
  speed_ = makeSlider(50, 200, settings.speed, QStringLiteral("話す速さ"));
  pitch_ = makeSlider(0, 100, settings.pitch, QStringLiteral("声の高さ"));
  volume_ = makeSlider(0, 100, settings.volume, QStringLiteral("音量"));
  // The slider is in decibels; its tip says how far below the voice's own level it is.
  auto showLevel = [this](int v) {
    volume_->setToolTip(v == 0 ? QStringLiteral("無音")
                               : QStringLiteral("%1 dB").arg(SpeechDecibels(v), 0, 'f', 1));
  };
  showLevel(volume_->value());
  connect(volume_, &QSlider::valueChanged, this, showLevel);
  chimes_ = makeSlider(0, 100, settings.chimeVolume, QStringLiteral("チャイムの音量"));
  auto showChimes = [this](int v) {
    chimes_->setToolTip(v == 0 ? QStringLiteral("無音")
                               : QStringLiteral("%1 dB").arg(SpeechDecibels(v), 0, 'f', 1));
  };
  showChimes(chimes_->value());
  connect(chimes_, &QSlider::valueChanged, this, showChimes);

  int selected = -1;
  for (size_t i = 0; i < engines_.size(); ++i) {
    const SpeechEngine* e = engines_[i];
    engine_->addItem(e->available() ? e->displayName()
                                    : e->displayName() + QStringLiteral("（未インストール）"),
                     e->id());
    if (!e->available()) {
      if (auto* model = qobject_cast<QStandardItemModel*>(engine_->model()))
        model->item(int(i))->setEnabled(false);
    } else if (selected < 0 || e->id() == settings.engine) {
      selected = int(i);
    }
  }
  if (selected >= 0) engine_->setCurrentIndex(selected);
  fillVoices(settings.voice);
  connect(engine_, &QComboBox::currentIndexChanged, this, [this] { fillVoices(QString()); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("エンジン："), engine_);
  form->addRow(QStringLiteral("声："), voice_);
  form->addRow(QStringLiteral("速さ："), speed_);
  form->addRow(QStringLiteral("高さ："), pitch_);
  form->addRow(QStringLiteral("音量："), volume_);
  form->addRow(QStringLiteral("チャイムの音量："), chimes_);
  form->addRow(buttons);
}

void VoiceDialog::fillVoices(const QString& wanted) {
  voice_->clear();
  const int i = engine_->currentIndex();
  if (i < 0 || size_t(i) >= engines_.size()) return;
  const QStringList names = engines_[size_t(i)]->voices();
  voice_->addItems(names);
  const int at = names.indexOf(wanted);
  if (at >= 0) voice_->setCurrentIndex(at);
}

VoiceSettings VoiceDialog::result() const {
  VoiceSettings s;
  s.engine = engine_->currentData().toString();
  s.voice = voice_->currentText();
  s.speed = speed_->value();
  s.pitch = pitch_->value();
  s.volume = volume_->value();
  s.chimeVolume = chimes_->value();
  return s;
}

bool VoiceDialog::Run(QWidget* owner, const QString& title,
                      const std::vector<const SpeechEngine*>& engines, VoiceSettings& settings) {
  VoiceDialog dialog(owner, title, engines, settings);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.result();
  return true;
}

}  // namespace sound
