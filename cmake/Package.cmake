# The Debian package: `cpack -G DEB` in the build folder makes k31_<version>_<arch>.deb with the
# layout of the install rules under /usr.
set(K31_PACKAGE_CONTACT "" CACHE STRING
  "Maintainer of the Debian package (name <address>); empty: $DEBFULLNAME <$DEBEMAIL> when cpack runs")
# Earlier builds cached a made-up address here.
if(K31_PACKAGE_CONTACT MATCHES "\\.invalid>?$")
  set_property(CACHE K31_PACKAGE_CONTACT PROPERTY VALUE "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake.in ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)

set(CPACK_PACKAGE_NAME k31)
set(CPACK_PACKAGE_VENDOR "K31 developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fare display board simulator of a Japanese route bus")
set(CPACK_PACKAGE_DESCRIPTION
"K31 shows the fare board at the front of a Japanese route bus: fifty
seven-segment fare cells under their boarding-ticket numbers and a vertical
dot-matrix strip with the stop name. An operator console sets a route and
steps the journey, with chimes, spoken announcements and a ticket preview.
hy3csv converts a route's fare data to and from a spreadsheet table, and
plgcheck checks a ticket plug-in.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${K31_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; what the program reads at run time is named here:
# the faces the board draws with, the General MIDI SoundFont for MIDI chimes, and the
# dictionary and voice data of the fallback speech (MeCab readings spoken by espeak-ng).
# The libraries opened on first use are not linked, so dpkg-shlibdeps cannot see them: their
# packages are named from their sonames by Debian's rule (libzip.so.4: libzip4,
# libespeak-ng.so.1: libespeak-ng1; a name ending in a digit takes a hyphen).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(K31_ON_FIRST_USE_PACKAGES "")
foreach(def ${K31_ON_FIRST_USE_SONAMES})
  string(REGEX REPLACE "^[^=]+=\"(.+)\.so\.([0-9.]+)\"$" "\\1;\\2" parts "${def}")
  list(GET parts 0 name)
  list(GET parts 1 version)
  if(name MATCHES "[0-9]$")
    string(APPEND name "-")
  endif()
  string(TOLOWER "${name}${version}" package)
  string(APPEND K31_ON_FIRST_USE_PACKAGES "${package}, ")
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "${K31_ON_FIRST_USE_PACKAGES}fonts-ipafont-gothic, fonts-ipafont-mincho, timgm6mb-soundfont | sf2-soundfont-gm, mecab-ipadic-utf8, espeak-ng-data")
# Open JTalk speaks better than the fallback; its voice lives in Debian's contrib. Qt's Japanese
# texts put its own buttons in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "open-jtalk, open-jtalk-mecab-naist-jdic, hts-voice-nitech-jp-atr503-m001, qt6-translations-l10n")

include(CPack)
