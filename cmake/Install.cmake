# Install rules: the program and the converter, the samples, the documents, the menu entry, the
# icon and the AppStream metadata, in the usual places of a Linux desktop (GNUInstallDirs).
#
#   cmake --install build --prefix ~/.local      # or cpack -G DEB in the build folder
#
# An installed program finds its samples relative to itself (bin/../share/k31), so a prefix can
# be moved; see FirstRunSettings.
if(K31_FUZZ)
  return()
endif()

include(GNUInstallDirs)

# The name every desktop piece is known by: the .desktop file, the icon, the metainfo and the
# application's desktop file name must all agree.
set(K31_APP_ID io.github.k31.K31)
set(K31_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/data/desktop)
set(K31_DATA_DEST ${CMAKE_INSTALL_DATADIR}/k31)
# Where the Debian package puts everything.
set(K31_PACKAGE_PREFIX /usr)
# Debian keeps a package's documents under its package name.
set(K31_DOC_DEST ${CMAKE_INSTALL_DATAROOTDIR}/doc/k31)

# Where the installed program looks for its samples, relative to its own folder.
file(RELATIVE_PATH K31_SAMPLES_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/k31)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/settings/FirstRunSettings.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS K31_SAMPLES_FROM_BIN="${K31_SAMPLES_FROM_BIN}")

# ---- the icon: drawn once as SVG, rendered to the theme's bitmap sizes at build time -------
find_program(K31_RSVG_CONVERT rsvg-convert)
if(NOT K31_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert renders the program's icon: install librsvg2-bin (bash setup.sh does)")
endif()
set(K31_ICON_SVG ${K31_DESKTOP_DIR}/${K31_APP_ID}.svg)
set(K31_ICON_SIZES 16 22 24 32 48 64 128 256)
set(K31_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(K31_ICON_PNGS "")
foreach(size ${K31_ICON_SIZES})
  set(png ${K31_ICON_DIR}/${size}x${size}/${K31_APP_ID}.png)
  # The small sizes have drawings of their own, on whole pixels (data/desktop/small).
  set(svg ${K31_DESKTOP_DIR}/small/${K31_APP_ID}-${size}.svg)
  if(NOT EXISTS ${svg})
    set(svg ${K31_ICON_SVG})
  endif()
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${K31_ICON_DIR}/${size}x${size}
    COMMAND ${K31_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
            --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND K31_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(k31_icons ALL DEPENDS ${K31_ICON_PNGS})
install(FILES ${K31_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The same pictures are the windows' icon, also when the program runs from the build folder.
qt_add_resources(K31_000 k31_icon PREFIX /k31/icons BASE ${K31_ICON_DIR} FILES ${K31_ICON_PNGS})

# ---- programs --------------------------------------------------------------------------
# The board, and the two checkers a route or plug-in author uses (the fare data converter and
# the plug-in checker).
install(TARGETS K31_000 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS k31_record LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/k31)
foreach(tool hy3csv plgcheck)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# ---- samples: route 12 with its announcements and chimes, the ticket plug-ins ------------
install(FILES
    data/sample/12.hy3 data/sample/12.csv data/sample/12Tp.csv
    data/sample/route_set.wav data/sample/step.wav data/sample/pre_tape.wav data/sample/pre_tape.mid
  DESTINATION ${K31_DATA_DEST}/sample)
install(DIRECTORY data/plugins/ DESTINATION ${K31_DATA_DEST}/plugins FILES_MATCHING PATTERN "*.4SP")
if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/data/gtfs)
  install(DIRECTORY data/gtfs/ DESTINATION ${K31_DATA_DEST}/gtfs)
endif()

# ---- documents -------------------------------------------------------------------------
# The README and the documents of an installation speak of the installed names and files, not
# of the source tree; the README's picture is installed beside it.
file(GLOB K31_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
set(K31_INSTALLED_DOCS "")
foreach(doc ${CMAKE_SOURCE_DIR}/README.md ${K31_DOCS})
  get_filename_component(name ${doc} NAME)
  set(out ${CMAKE_BINARY_DIR}/doc/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${doc} -DOUT=${out} -DDATA=${K31_PACKAGE_PREFIX}/${K31_DATA_DEST}
            -P ${CMAKE_SOURCE_DIR}/cmake/InstalledReadme.cmake
    DEPENDS ${doc} ${CMAKE_SOURCE_DIR}/cmake/InstalledReadme.cmake
    COMMENT "Writing the installed ${name}"
    VERBATIM)
  list(APPEND K31_INSTALLED_DOCS ${out})
endforeach()
add_custom_target(k31_docs ALL DEPENDS ${K31_INSTALLED_DOCS})
install(FILES ${K31_INSTALLED_DOCS} DESTINATION ${K31_DOC_DEST})
install(FILES docs/screenshot.png DESTINATION ${K31_DOC_DEST})
# The licence terms of every part, in the machine-readable form Debian reads.
install(FILES packaging/copyright DESTINATION ${K31_DOC_DEST})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME k31)

find_program(K31_GZIP gzip REQUIRED)
# The history, signed by whoever makes the package (see PackageContact.cmake); an install
# with nobody named goes without it.
install(CODE "
  include(\"${CMAKE_SOURCE_DIR}/cmake/PackageContact.cmake\")
  k31_package_contact(K31_MAINTAINER \"${K31_PACKAGE_CONTACT}\")
  if(NOT K31_MAINTAINER STREQUAL \"\")
    # Made where it is installed, so that installs running side by side (the tests do) never
    # share one file.
    set(doc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${K31_DOC_DEST}\")
    file(MAKE_DIRECTORY \"\${doc}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/packaging/changelog\" \"\${doc}/changelog\" @ONLY)
    execute_process(COMMAND \"${K31_GZIP}\" -9nf \"\${doc}/changelog\" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"gzip failed on the changelog\")
    endif()
    file(CHMOD \"\${doc}/changelog.gz\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()")

# ---- manual pages, compressed as Debian keeps them ---------------------------------------
set(K31_MAN_PAGES "")
foreach(page K31_000 hy3csv plgcheck)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${K31_GZIP} -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page}.1 > ${gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}.1
    COMMENT "Compressing the manual page of ${page}")
  list(APPEND K31_MAN_PAGES ${gz})
endforeach()
add_custom_target(k31_man ALL DEPENDS ${K31_MAN_PAGES})
install(FILES ${K31_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# ---- desktop integration ---------------------------------------------------------------
install(FILES ${K31_DESKTOP_DIR}/${K31_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${K31_DESKTOP_DIR}/${K31_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The install tests run `cmake --install` on this very build.
if(TARGET k31_tests)
  target_compile_definitions(k31_tests PRIVATE
    K31_CMAKE_COMMAND="${CMAKE_COMMAND}" K31_BUILD_DIR="${CMAKE_BINARY_DIR}"
    K31_APP_ID="${K31_APP_ID}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
