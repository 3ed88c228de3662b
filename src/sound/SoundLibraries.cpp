// SoundLibraries: the loaders of the sound's optional libraries.
#include "sound/SoundLibraries.h"

namespace sound {

const SdlLibrary* Sdl() { K31_LIBRARY_LOADER(SdlLibrary, K31_SDL_FUNCTIONS, kSdlSoname); }
const SndfileLibrary* Sndfile() { K31_LIBRARY_LOADER(SndfileLibrary, K31_SNDFILE_FUNCTIONS, kSndfileSoname); }
const FluidLibrary* Fluidsynth() { K31_LIBRARY_LOADER(FluidLibrary, K31_FLUIDSYNTH_FUNCTIONS, kFluidsynthSoname); }
const EspeakLibrary* EspeakNg() { K31_LIBRARY_LOADER(EspeakLibrary, K31_ESPEAK_FUNCTIONS, kEspeakSoname); }
const MecabLibrary* Mecab() { K31_LIBRARY_LOADER(MecabLibrary, K31_MECAB_FUNCTIONS, kMecabSoname); }
const Mpg123Library* Mpg123() { K31_LIBRARY_LOADER(Mpg123Library, K31_MPG123_FUNCTIONS, kMpg123Soname); }
const SoxrLibrary* Soxr() { K31_LIBRARY_LOADER(SoxrLibrary, K31_SOXR_FUNCTIONS, kSoxrSoname); }

}  // namespace sound
