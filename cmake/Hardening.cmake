# The distribution's hardening (what Debian's dpkg-buildflags gives with
# hardening=+all) for everything this project compiles and links, in every
# build type: the program parses data from the network.
#   stack protector, format-string checks, _FORTIFY_SOURCE=2, PIE,
#   full RELRO (-z relro -z now); on Windows ASLR and DEP.

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
if(WIN32)
  # PE has no RELRO: its counterparts are ASLR and DEP. The stack protector's
  # run time is libssp there.
  add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat -fstack-protector-strong)
else()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# _FORTIFY_SOURCE only works on optimised code (glibc warns and does nothing
# at -O0), so Debug builds go without it. The sanitizer and fuzz builds go
# without it too: AddressSanitizer checks those calls itself and does not see
# the fortified variants.
if(VEXTO_SANITIZE OR VEXTO_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(VEXTO_FORTIFY OFF)
else()
  set(VEXTO_FORTIFY ON)
endif()
if(VEXTO_FORTIFY)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
