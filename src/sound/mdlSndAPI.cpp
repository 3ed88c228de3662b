// mdlSndAPI: placeholder until the mixer back end lands.
#include "sound/mdlSndAPI.h"

namespace mdlSndAPI {
void SndPlay(const QString&, const QString&, bool, int) {}
void SndCloseAll() {}
}  // namespace mdlSndAPI
