// VoiceDialog: the speech adjustment dialog (engine, voice, speed, pitch, volume) and the
// chimes' level beside the voice's.
#pragma once

#include "sound/Speech.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QSlider;

namespace sound {

class VoiceDialog : public QDialog {
  Q_OBJECT
public:
  VoiceDialog(QWidget* owner, const QString& title, std::vector<const SpeechEngine*> engines,
              const VoiceSettings& settings);
  VoiceSettings result() const;

  QComboBox* engineBox() const { return engine_; }
  QComboBox* voiceBox() const { return voice_; }
  QSlider* speedSlider() const { return speed_; }
  QSlider* pitchSlider() const { return pitch_; }
  QSlider* volumeSlider() const { return volume_; }
  QSlider* chimeSlider() const { return chimes_; }

  // Runs the dialog modally; on OK the settings take the user's choices.
  static bool Run(QWidget* owner, const QString& title,
                  const std::vector<const SpeechEngine*>& engines, VoiceSettings& settings);

private:
  void fillVoices(const QString& wanted);

  std::vector<const SpeechEngine*> engines_;
  QComboBox* engine_;
  QComboBox* voice_;
  QSlider* speed_;
  QSlider* pitch_;
  QSlider* volume_;
  QSlider* chimes_;
};

}  // namespace sound
