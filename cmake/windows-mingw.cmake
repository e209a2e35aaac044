# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads,
# which std::thread and the libraries' pthreads need) against the libraries
# that scripts/windows-toolchain built into its cache folder.
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/windows-mingw.cmake
#
# The cache folder is the one scripts/windows-toolchain uses: the
# VEXTO_WINDOWS_TOOLCHAIN environment variable, else
# ${XDG_CACHE_HOME:-~/.cache}/vexto-windows-toolchain; or pass
# -DVEXTO_WINDOWS_SYSROOT=<folder>/sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triplet x86_64-w64-mingw32)

if(NOT VEXTO_WINDOWS_SYSROOT)
  if(DEFINED ENV{VEXTO_WINDOWS_TOOLCHAIN})
    set(_cache "$ENV{VEXTO_WINDOWS_TOOLCHAIN}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_cache "$ENV{XDG_CACHE_HOME}/vexto-windows-toolchain")
  else()
    set(_cache "$ENV{HOME}/.cache/vexto-windows-toolchain")
  endif()
  set(VEXTO_WINDOWS_SYSROOT "${_cache}/sysroot" CACHE PATH "Windows libraries built by scripts/windows-toolchain")
endif()
# try_compile projects read the toolchain file again: pass the folder on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXTO_WINDOWS_SYSROOT)

set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH "${VEXTO_WINDOWS_SYSROOT}" /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_PREFIX_PATH "${VEXTO_WINDOWS_SYSROOT}")

# pkg-config sees only the Windows libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${VEXTO_WINDOWS_SYSROOT}/lib/pkgconfig:${VEXTO_WINDOWS_SYSROOT}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Qt's tools (moc, rcc, qmlcachegen, qsb…) run on the build machine: Debian's
# own Qt of the same version.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

# Test programs run under Wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(_wine NAMES wine64 wine)
  if(_wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${_wine})
  endif()
endif()
