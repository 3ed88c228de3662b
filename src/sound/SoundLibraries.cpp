// SoundLibraries: the loaders of the sound's optional libraries.
#include "sound/SoundLibraries.h"

namespace sound {

const FluidLibrary* Fluidsynth() { K31_LIBRARY_LOADER(FluidLibrary, K31_FLUIDSYNTH_FUNCTIONS, kFluidsynthSoname); }
const EspeakLibrary* EspeakNg() { K31_LIBRARY_LOADER(EspeakLibrary, K31_ESPEAK_FUNCTIONS, kEspeakSoname); }
const MecabLibrary* Mecab() { K31_LIBRARY_LOADER(MecabLibrary, K31_MECAB_FUNCTIONS, kMecabSoname); }

}  // namespace sound
