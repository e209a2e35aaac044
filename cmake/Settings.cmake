# Build-time settings. The defaults point at the local service double
# (tools/demo-server) on loopback, so a default build runs end to end.
# A release build passes the real values with -D on the cmake command line.

set(VEXTO_CHANNEL "direct" CACHE STRING "Distribution channel (\"store\" builds skip the update gate)")
set(VEXTO_WEB_ORIGIN "http://127.0.0.1:47800" CACHE STRING "Website origin: REST backend and web pages")
set(VEXTO_WEB_HOST_WWW "" CACHE STRING "The website host with www. in front (derived from the origin when empty)")
set(VEXTO_STREAM_HOST "127.0.0.2" CACHE STRING "Host name of the service's stream host")
set(VEXTO_TMDB_API_BASE "http://127.0.0.1:47802/3" CACHE STRING "TMDB API v3 base")
set(VEXTO_TMDB_API_KEY "vexto-demo-key" CACHE STRING "TMDB API key")
set(VEXTO_TMDB_IMAGE_BASE "http://127.0.0.1:47802/t/p" CACHE STRING "TMDB image base")
set(VEXTO_JUSTWATCH_GRAPHQL_URL "http://127.0.0.1:47803/graphql" CACHE STRING "JustWatch GraphQL endpoint")
set(VEXTO_JUSTWATCH_ORIGIN "http://127.0.0.1:47803" CACHE STRING "JustWatch website origin")
set(VEXTO_JUSTWATCH_IMAGE_BASE "http://127.0.0.1:47803/images" CACHE STRING "JustWatch image base")
set(VEXTO_OPENSUBTITLES_BASE "http://127.0.0.1:47804" CACHE STRING "OpenSubtitles addon base")
set(VEXTO_BUILD_NUMBER "1" CACHE STRING "Build number of this build, compared with the backend's minimum supported build; raise it for every release")
set(VEXTO_INSTALLER_PUBLISHER "" CACHE STRING "Expected publisher of the installer signature: the Windows signer name and, for detached signatures, an Ed25519 public key, \";\"-separated (empty: the service double's demo publisher, loopback builds only)")

if(NOT VEXTO_BUILD_NUMBER MATCHES "^[1-9][0-9]*$" OR VEXTO_BUILD_NUMBER GREATER 65535)
  message(FATAL_ERROR "VEXTO_BUILD_NUMBER must be a whole number from 1 to 65535 (the Windows version resource holds 16 bits), not \"${VEXTO_BUILD_NUMBER}\"")
endif()

# The backend takes the e-mail, the password and the session token: plain
# http is for the local double on loopback only.
string(TOLOWER "${VEXTO_WEB_ORIGIN}" _vexto_origin_lower)
if(NOT _vexto_origin_lower MATCHES "^https://"
   AND NOT _vexto_origin_lower MATCHES "^http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?/?$")
  message(FATAL_ERROR "VEXTO_WEB_ORIGIN must be an https origin (plain http only on loopback), not \"${VEXTO_WEB_ORIGIN}\"")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/InstallerPublisher.cmake)
# A store build has no update gate and so never starts an installer: without
# a publisher it trusts none.
string(STRIP "${VEXTO_CHANNEL}" _channel)
string(TOLOWER "${_channel}" _channel)
string(STRIP "${VEXTO_INSTALLER_PUBLISHER}" _publisher)
if(_channel STREQUAL "store" AND _publisher STREQUAL "")
  set(VEXTO_TRUSTED_PUBLISHER "")
else()
  vexto_installer_publisher("${VEXTO_WEB_ORIGIN}" "${VEXTO_INSTALLER_PUBLISHER}" VEXTO_TRUSTED_PUBLISHER)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/vexto_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/vexto_settings.h @ONLY)
