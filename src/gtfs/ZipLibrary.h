// ZipLibrary: libzip, opened when a zipped feed is first read; nullptr where it is missing, and
// a zipped feed then cannot be read (a folder of tables still can).
#pragma once

#include "support/SharedLibrary.h"

#include <zip.h>

#define K31_LIBZIP_FUNCTIONS(X)                                                             \
  X(zip_open_from_source) X(zip_source_buffer_create) X(zip_source_free) X(zip_discard)     \
  X(zip_get_num_entries) X(zip_get_name) X(zip_stat_init) X(zip_stat_index)                 \
  X(zip_fopen_index) X(zip_fread) X(zip_fclose) X(zip_fdopen) X(zip_file_get_error)         \
  X(zip_get_error) X(zip_error_init) X(zip_error_init_with_code) X(zip_error_fini)          \
  X(zip_error_strerror) X(zip_error_code_zip) X(zip_error_code_system)

struct ZipLibrary {
  K31_LIBZIP_FUNCTIONS(K31_LIBRARY_POINTER)
};

const ZipLibrary* Libzip();
inline constexpr const char* kLibzipSoname = K31_LIBZIP_SONAME;
