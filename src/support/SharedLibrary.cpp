// SharedLibrary: opening a library on first use.
#include "support/SharedLibrary.h"

#include <dlfcn.h>

namespace SharedLibrary {

void* Open(const char* soname, QString* error) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) {
    const char* why = dlerror();
    *error = why ? QString::fromLocal8Bit(why) : QStringLiteral("%1 cannot be opened").arg(QLatin1String(soname));
  }
  return handle;
}

void* Symbol(void* handle, const char* name) { return handle ? dlsym(handle, name) : nullptr; }

bool IsLoaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);  // only the count RTLD_NOLOAD took
  return true;
}

}  // namespace SharedLibrary
