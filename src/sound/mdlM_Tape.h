// mdlM_Tape: the announcement tape: each route's announcement entries, spoken one by one.
#pragma once

#include <QString>

namespace mdlM_Tape {
void InitVoice();
void ReleaseVoice();
// Whether voice synthesis is available (the tape frame is enabled only then).
bool VoiceAvailable();
// Loads folder + route (file-name form) + "tp.csv"; the folder already ends with a separator
// or is empty.
void LoadTape(const QString& folder, const QString& routeFileName);
}  // namespace mdlM_Tape
