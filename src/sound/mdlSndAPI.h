// mdlSndAPI: user sounds on four named channels "S1" to "S4" (WAV, MP3, MIDI).
#pragma once

#include <QString>

namespace mdlSndAPI {
// Plays `path` on `channel`; with `wait` it returns when the sound has ended and then waits
// `pauseMs` more. An empty path, a missing file or any failure plays nothing, silently.
void SndPlay(const QString& path, const QString& channel, bool wait, int pauseMs);
void SndCloseAll();
}  // namespace mdlSndAPI
