// mdlM_Tape: the announcement tape: each route's announcement entries, spoken one by one.
#pragma once

#include "sound/Speech.h"
#include "sound/TapeFile.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

class OptionsStore;

namespace mdlM_Tape {
void InitVoice();
void ReleaseVoice();
// Whether voice synthesis is available (the tape frame is enabled only then).
bool VoiceAvailable();
// Loads folder + route (file-name form) + "tp.csv"; the folder already ends with a separator
// or is empty.
void LoadTape(const QString& folder, const QString& routeFileName);

void TapeNext();
void TapeBack();
void TapeSpeak(int32_t pos);
void TapeStop();
// The voice's adjustment dialog ("音声の調節"), owned by the console window.
void TapeAdjust(QWidget* owner = nullptr);
// Flags of the entry at a position; 0 outside 1..TapeCount.
int16_t TapeLinkFlag(int32_t pos);
int16_t TapeSoundFlag(int32_t pos);

int32_t TapeCount();
int32_t TapePos();
const QList<sound::TapeEntry>& TapeData();  // entry i is TapeData()[i - 1]

// The console's tape frame as this module sets it; TapePanel shows it.
struct FrameState {
  bool enabled = false;
  QString caption = QStringLiteral("音合使用不可");
  bool buttonsEnabled = false;
};
const FrameState& Frame();
// The console's display-clear box: disabling always holds, enabling only with a voice.
void SetFrameEnabled(bool on);
// Called whenever the frame state changes (TapePanel repaints from Frame()).
void setFrameListener(std::function<void()> listener);

// The tape buttons' clicks: step, announce, then step the fare display when the entry is
// linked. Errors end the click quietly.
void cmdTapeNext_Click();
void cmdTapeBack_Click();
// The console's data forward (1) and back (0): the console installs it.
void setStepHandler(std::function<void(int direction)> handler);

// Where the speech component comes from: tests stand in. Empty restores the real engines;
// a factory returning nullptr is a machine without speech synthesis.
void setVoiceFactory(std::function<std::unique_ptr<sound::Voice>()> factory);
sound::Voice* Voice();
// The side settings store the real engines keep their voice settings in (the owner's); null:
// one of the voice's own over the configuration folder.
void setVoiceStore(OptionsStore* store);

// Back to the design state (no voice, no data); for tests.
void Reset();
}  // namespace mdlM_Tape
