# Writes a README or document as an installation carries it: the parts about the source tree left out
# (between "<!-- source-only -->" and "<!-- /source-only -->"), the "<!-- installed-only" parts
# let in, the tools called by their installed names and the samples and documents by where
# they are installed.
#
#   cmake -DIN=README.md -DOUT=README.installed.md -DDATA=/usr/share/k31 -P InstalledReadme.cmake
file(READ ${IN} text)
string(REGEX REPLACE "<!-- source-only -->[^<]*(<[^!][^<]*|<![^-][^<]*|<!-[^-][^<]*|<!--[^ ][^<]*|<!-- [^/][^<]*)*<!-- /source-only -->\n?" "" text "${text}")
string(REGEX REPLACE "<!-- installed-only\n" "" text "${text}")
string(REGEX REPLACE "\n-->\n" "\n" text "${text}")
string(REGEX REPLACE "build/(hy3csv|plgcheck|K31_000)" "\\1" text "${text}")
string(REGEX REPLACE "data/(sample|plugins|gtfs)" "${DATA}/\\1" text "${text}")
# The documents lie beside the README.
string(REGEX REPLACE "docs/([A-Za-z0-9_.-]+\\.(md|png))" "\\1" text "${text}")
if(text MATCHES "build/")
  string(REGEX MATCH "[^\n]*build/[^\n]*" line "${text}")
  message(FATAL_ERROR "The installed README would point into the build folder: ${line}")
endif()
file(WRITE ${OUT} "${text}")
