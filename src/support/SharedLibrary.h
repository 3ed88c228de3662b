// SharedLibrary: the libraries a feature needs only once it is used (the MIDI synthesiser, the
// speech engine and its reader, the zip reader), opened when that feature first asks for them
// rather than at start-up, where most runs never call them before the first announcement.
//
// Each user lists the functions it calls once (an X-macro over the names its header declares);
// the table of pointers keeps the header's own types, so a call reads as before, through the
// table. A library that is missing, or lacks one of the functions, is the feature missing: the
// loader says so once and the feature behaves as it does without it.
#pragma once

#include <QDebug>
#include <QString>

namespace SharedLibrary {

// Opens `soname` (RTLD_NOW | RTLD_LOCAL); nullptr when it cannot be, with why in `error`. An
// opened library stays for the whole run: these ones keep threads and handlers of their own.
void* Open(const char* soname, QString* error = nullptr);
void* Symbol(void* handle, const char* name);

// Whether `soname` is loaded in this process (whoever loaded it).
bool IsLoaded(const char* soname);

template <class F>
bool Resolve(void* handle, const char* name, F& function) {
  void* p = Symbol(handle, name);
  function = reinterpret_cast<F>(p);
  return p != nullptr;
}

}  // namespace SharedLibrary

// In a table of pointers: one member a function, of the type its header declares.
#define K31_LIBRARY_POINTER(f) decltype(&::f) f = nullptr;

// The body of a loader: opens `soname` once, resolves every function of `LIST` into a table of
// type `Api`, and returns it (nullptr, for the whole run, when anything is missing).
#define K31_LIBRARY_LOADER(Api, LIST, soname)                                              \
  static const Api* const loaded = []() -> const Api* {                                    \
    QString why;                                                                            \
    void* handle = SharedLibrary::Open(soname, &why);                                       \
    static Api api;                                                                         \
    bool complete = handle != nullptr;                                                      \
    const char* lacking = nullptr;                                                          \
    LIST(K31_LIBRARY_RESOLVE_ONE)                                                           \
    if (handle && !complete)                                                                \
      why = QStringLiteral("%1 has no %2").arg(QLatin1String(soname), QLatin1String(lacking)); \
    if (!complete) qInfo("K31: %s", qPrintable(why));                                       \
    return complete ? &api : nullptr;                                                       \
  }();                                                                                      \
  return loaded

#define K31_LIBRARY_RESOLVE_ONE(f)                                                        \
  if (complete && !SharedLibrary::Resolve(handle, #f, api.f)) {                            \
    complete = false;                                                                       \
    lacking = #f;                                                                           \
  }
