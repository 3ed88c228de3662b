// mdlM_Tape: placeholder until the tape lands.
#include "sound/mdlM_Tape.h"

namespace mdlM_Tape {
void InitVoice() {}
void ReleaseVoice() {}
bool VoiceAvailable() { return false; }
void LoadTape(const QString&, const QString&) {}
}  // namespace mdlM_Tape
