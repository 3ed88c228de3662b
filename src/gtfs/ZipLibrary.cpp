// ZipLibrary: the loader of libzip.
#include "gtfs/ZipLibrary.h"

const ZipLibrary* Libzip() { K31_LIBRARY_LOADER(ZipLibrary, K31_LIBZIP_FUNCTIONS, kLibzipSoname); }
