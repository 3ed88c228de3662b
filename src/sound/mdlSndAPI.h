// mdlSndAPI: user sounds on four named channels "S1" to "S4" (WAV, MP3, MIDI).
#pragma once

#include <QString>

namespace mdlSndAPI {
// Plays `path` on `channel`; with `wait` it returns when the sound has ended and then waits
// `pauseMs` more. An empty path, a missing file or any failure plays nothing, silently.
void SndPlay(const QString& path, const QString& channel, bool wait, int pauseMs);
void SndCloseAll();

// What a channel holds: the path of its open sound, empty when closed. A sound that ended by
// itself stays open until the next play on its channel.
QString OpenPath(const QString& channel);
// Whether the channel's sound is sounding right now.
bool ChannelPlaying(const QString& channel);
// The device alias of a channel: the program's base name and the channel, nothing between.
QString Alias(const QString& channel);
}  // namespace mdlSndAPI
