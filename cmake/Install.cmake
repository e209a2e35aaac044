# Installing the program in the GNU layout, and the Debian package made from
# that install. The executable carries its QML; the assets go to
# <prefix>/share/vexto-dazir/assets, which the program finds relative to
# itself, so a staged or moved prefix works too.
include(GNUInstallDirs)

install(TARGETS vexto-dazir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, as
# Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vexto-dazir\")
  endif()")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vexto-dazir/assets)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vexto-dazir.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${size}x${size}/vexto-dazir.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/io.github.vextodazir.VextoDazir.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/generated/io.github.vextodazir.VextoDazir.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/io.github.vextodazir.VextoDazir.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The documents Debian expects of every package: the copyright file, the
# changelog and the manual page, the last two compressed the way Debian
# wants them (gzip -9n: no name or time inside, so every build gives the same
# bytes).
set(VEXTO_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the package (the part after the version)")
set(_deb_version "${PROJECT_VERSION}-${VEXTO_PACKAGE_RELEASE}")
set(_changelog ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})
file(STRINGS ${_changelog} _changelog_top LIMIT_COUNT 1)
string(FIND "${_changelog_top}" "vexto-dazir (${_deb_version}) " _at)
if(NOT _at EQUAL 0)
  message(FATAL_ERROR "packaging/debian/changelog must begin with an entry for vexto-dazir (${_deb_version}), "
                      "the package's version; it begins: ${_changelog_top}")
endif()
find_program(VEXTO_GZIP gzip REQUIRED)
set(_doc ${CMAKE_BINARY_DIR}/generated/doc)
file(MAKE_DIRECTORY ${_doc})
configure_file(${CMAKE_SOURCE_DIR}/packaging/vexto-dazir.1 ${_doc}/vexto-dazir.1 @ONLY)
foreach(pair "${_changelog}|changelog.Debian.gz" "${_doc}/vexto-dazir.1|vexto-dazir.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  execute_process(COMMAND ${VEXTO_GZIP} -9 -n -c ${from} OUTPUT_FILE ${_doc}/${to} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${from}")
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${_doc}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vexto-dazir)
install(FILES ${_doc}/vexto-dazir.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME vexto-dazir)

# Debian package (scripts/package). Library dependencies are worked out by
# dpkg-shlibdeps; the QML modules and plugins the program loads at run time
# are not linked, so they are named here. The program is stripped: the
# package carries no debugging symbols.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexto-dazir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VEXTO_PACKAGE_RELEASE})
set(CPACK_PACKAGE_VENDOR "Vexto Dazir")
set(CPACK_PACKAGE_CONTACT "Vexto Dazir developers <dev@vexto.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop streaming client for movies, series and live TV")
# The extended description; CPack puts the summary line in front of it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Vexto Dazir is a desktop streaming client. It signs in to the service's\n"
  "account, shows movies and series from TMDB with top-10 charts, keeps up to\n"
  "five profiles with their own progress, list and language, and plays what\n"
  "the account's stream source offers: it ranks the streams it finds and tries\n"
  "them one after another, resumes where the viewer stopped and offers the\n"
  "audio and subtitle tracks.\n"
  "\n"
  "Live TV plays M3U playlists and merges the same channel from several\n"
  "playlists into one. The desktop's media controls and media keys drive the\n"
  "players.")
vexto_origin_is_loopback("${VEXTO_WEB_ORIGIN}" _demo)
if(_demo)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "\n\nThis is a demo build: it talks to the local service double\n"
    "(vexto-demo-server from the project's sources) on\n"
    "${VEXTO_WEB_ORIGIN}, not to the real services.")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qt6-qpa-plugins, libqt6sql6-sqlite, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils")
include(CPack)
