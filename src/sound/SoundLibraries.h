// SoundLibraries: the sound device (SDL2), the WAV reader (libsndfile), the MIDI synthesiser
// (fluidsynth), the MP3 decoder (libmpg123), the resampler (libsoxr), the speech engine
// (espeak-ng) and the reader that gives it Japanese readings (MeCab), opened when a sound or a
// spoken announcement first needs them. Each is nullptr where its library is not installed:
// without SDL2 the board has no sound device (every sound takes its time, unheard), without
// libsndfile a WAV file cannot be read, MIDI is then silent, and the engine or the readings are
// reported unavailable, as before.
#pragma once

#include "support/SharedLibrary.h"

#include <SDL.h>
#include <espeak-ng/speak_lib.h>
#include <fluidsynth.h>
#include <mecab.h>
#include <mpg123.h>
#include <sndfile.h>
#include <soxr.h>

namespace sound {

#define K31_SDL_FUNCTIONS(X)                                                                \
  X(SDL_SetMainReady) X(SDL_SetHintWithPriority) X(SDL_ResetHint) X(SDL_InitSubSystem)      \
  X(SDL_QuitSubSystem) X(SDL_OpenAudioDevice) X(SDL_CloseAudioDevice) X(SDL_PauseAudioDevice) \
  X(SDL_LockAudioDevice) X(SDL_UnlockAudioDevice) X(SDL_GetCurrentAudioDriver) X(SDL_TLSCleanup)

#define K31_SNDFILE_FUNCTIONS(X) X(sf_open_fd) X(sf_close) X(sf_readf_float)

#define K31_FLUIDSYNTH_FUNCTIONS(X)                                                         \
  X(new_fluid_settings) X(fluid_settings_setint) X(fluid_settings_setnum)                   \
  X(fluid_settings_setstr) X(fluid_set_log_function) X(new_fluid_synth) X(delete_fluid_synth) \
  X(fluid_synth_sfload) X(fluid_synth_system_reset) X(fluid_synth_write_float)              \
  X(new_fluid_player) X(delete_fluid_player) X(fluid_player_add_mem) X(fluid_player_play)   \
  X(fluid_player_stop) X(fluid_player_get_status) X(fluid_player_get_current_tick)          \
  X(fluid_player_get_total_ticks)

#define K31_ESPEAK_FUNCTIONS(X)                                                             \
  X(espeak_Initialize) X(espeak_SetSynthCallback) X(espeak_SetVoiceByName)                  \
  X(espeak_SetParameter) X(espeak_Synth) X(espeak_Synchronize)

#define K31_MECAB_FUNCTIONS(X) X(mecab_new) X(mecab_destroy) X(mecab_dictionary_info) X(mecab_sparse_tonode2)

#define K31_MPG123_FUNCTIONS(X)                                                             \
  X(mpg123_init) X(mpg123_new) X(mpg123_delete) X(mpg123_param) X(mpg123_open_fd)           \
  X(mpg123_close) X(mpg123_getformat) X(mpg123_format_none) X(mpg123_format) X(mpg123_read)

#define K31_SOXR_FUNCTIONS(X)                                                               \
  X(soxr_create) X(soxr_delete) X(soxr_process) X(soxr_oneshot) X(soxr_io_spec)             \
  X(soxr_quality_spec) X(soxr_clear)

struct SdlLibrary {
  K31_SDL_FUNCTIONS(K31_LIBRARY_POINTER)
};
struct SndfileLibrary {
  K31_SNDFILE_FUNCTIONS(K31_LIBRARY_POINTER)
};
struct FluidLibrary {
  K31_FLUIDSYNTH_FUNCTIONS(K31_LIBRARY_POINTER)
};
struct EspeakLibrary {
  K31_ESPEAK_FUNCTIONS(K31_LIBRARY_POINTER)
};
struct MecabLibrary {
  K31_MECAB_FUNCTIONS(K31_LIBRARY_POINTER)
};
struct Mpg123Library {
  K31_MPG123_FUNCTIONS(K31_LIBRARY_POINTER)
};
struct SoxrLibrary {
  K31_SOXR_FUNCTIONS(K31_LIBRARY_POINTER)
};

// The library's functions, opened on the first call; nullptr when it is missing.
const SdlLibrary* Sdl();
const SndfileLibrary* Sndfile();
const FluidLibrary* Fluidsynth();
const EspeakLibrary* EspeakNg();
const MecabLibrary* Mecab();
const Mpg123Library* Mpg123();
const SoxrLibrary* Soxr();

// The names the loader opens them by.
inline constexpr const char* kSdlSoname = K31_SDL2_SONAME;
inline constexpr const char* kSndfileSoname = K31_SNDFILE_SONAME;
inline constexpr const char* kFluidsynthSoname = K31_FLUIDSYNTH_SONAME;
inline constexpr const char* kEspeakSoname = K31_ESPEAK_NG_SONAME;
inline constexpr const char* kMecabSoname = K31_MECAB_SONAME;
inline constexpr const char* kMpg123Soname = K31_MPG123_SONAME;
inline constexpr const char* kSoxrSoname = K31_SOXR_SONAME;

}  // namespace sound
