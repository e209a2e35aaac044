# One static library plus one QML module per subsystem folder. Sources and
# QML files are picked up from the folder itself, so adding a file needs no
# edit here. QML files listed in SINGLETONS are registered as singletons.
function(vexto_add_subsystem name uri)
  cmake_parse_arguments(ARG "" "" "LIBS;SINGLETONS" ${ARGN})
  file(GLOB _cpp CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB _qml CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
  foreach(s IN LISTS ARG_SINGLETONS)
    set_source_files_properties(${s} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endforeach()
  string(REPLACE "." "/" _uri_path ${uri})
  # The fuzz build never loads QML: compiling it to C++ would only cost time.
  set(_cachegen)
  if(VEXTO_FUZZ)
    set(_cachegen NO_CACHEGEN)
  endif()
  qt_add_library(vexto_${name} STATIC)
  qt_add_qml_module(vexto_${name}
    URI ${uri}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    ${_cachegen}
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${_uri_path}
    SOURCES ${_cpp}
    QML_FILES ${_qml}
  )
  target_include_directories(vexto_${name} PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(vexto_${name} PUBLIC ${ARG_LIBS})
endfunction()

# The program's assets (intro video, logo, avatars, backgrounds) live next to
# the executable, where the media engine can open them as plain files.
function(vexto_copy_assets target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory
            ${CMAKE_SOURCE_DIR}/assets $<TARGET_FILE_DIR:${target}>/assets)
endfunction()
