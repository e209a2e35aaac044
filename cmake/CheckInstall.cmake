# Installs the build into a staging folder and checks the layout a desktop
# expects, with Debian's validators for the desktop entry and the metainfo.
#   cmake -DBUILD_DIR=<build> -DSTAGE=<folder> -P CheckInstall.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(expected
  bin/vexto-dazir
  share/vexto-dazir/assets/vexto_logo.png
  share/vexto-dazir/assets/logo_tv.mp4
  share/vexto-dazir/assets/logo_tv_inicio.jpg
  share/vexto-dazir/assets/signin_background.jpg
  share/vexto-dazir/assets/avatars/avatar_36.png
  share/applications/vexto-dazir.desktop
  share/metainfo/io.github.vextodazir.VextoDazir.metainfo.xml
  share/doc/vexto-dazir/copyright
  share/doc/vexto-dazir/changelog.Debian.gz
  share/man/man1/vexto-dazir.1.gz)
foreach(size 16 24 32 48 64 128 256 512)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/vexto-dazir.png)
endforeach()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${STAGE}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND desktop-file-validate ${STAGE}/share/applications/vexto-dazir.desktop
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net
                        ${STAGE}/share/metainfo/io.github.vextodazir.VextoDazir.metainfo.xml
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
message(STATUS "staged install checked in ${STAGE}")
