# Installing the program in the GNU layout, and the Debian package made from
# that install. The executable carries its QML; the assets go to
# <prefix>/share/vexto-dazir/assets, which the program finds relative to
# itself, so a staged or moved prefix works too.
include(GNUInstallDirs)

install(TARGETS vexto-dazir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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

# Debian package (scripts/package). Library dependencies are worked out by
# dpkg-shlibdeps; the QML modules and plugins the program loads at run time
# are not linked, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexto-dazir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vexto Dazir")
set(CPACK_PACKAGE_CONTACT "Vexto Dazir developers <dev@vexto.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop streaming client for movies, series and live TV")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qt6-qpa-plugins, libqt6sql6-sqlite, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils")
include(CPack)
