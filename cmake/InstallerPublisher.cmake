# The publisher whose signature an installer must carry before the update
# gate starts it. The double's demo key is the default of loopback builds
# only: its private half is in the repository, so a build for a real origin
# must name its own publisher.
#
# Also runs on its own, for tests:
#   cmake -DVEXTO_WEB_ORIGIN=... -DVEXTO_INSTALLER_PUBLISHER=... -P cmake/InstallerPublisher.cmake

set(VEXTO_DEMO_PUBLISHER_NAME "CN=Vexto Dazir Demo Publisher")
set(VEXTO_DEMO_PUBLISHER_KEY "ed25519:GiiI6fD7IbLLon6runG8v4TQrsDUapiuzsPfIWcUlGU=")

# Sets out_var to TRUE when the origin is on loopback (the service double).
function(vexto_origin_is_loopback origin out_var)
  string(TOLOWER "${origin}" origin_lower)
  set(loopback FALSE)
  if(origin_lower MATCHES "^[a-z][a-z0-9+.-]*://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?(/.*)?$")
    set(loopback TRUE)
  endif()
  set(${out_var} ${loopback} PARENT_SCOPE)
endfunction()

# Sets out_var to the publisher this build trusts, or stops the configuration.
function(vexto_installer_publisher origin given out_var)
  vexto_origin_is_loopback("${origin}" loopback)

  string(STRIP "${given}" given)
  if(given STREQUAL "")
    if(NOT loopback)
      message(FATAL_ERROR
        "VEXTO_INSTALLER_PUBLISHER must be given for a build whose VEXTO_WEB_ORIGIN (${origin}) is not on "
        "loopback: the signer name and/or \"ed25519:<Base64 public key>\" of your own installers.")
    endif()
    set(${out_var} "${VEXTO_DEMO_PUBLISHER_NAME};${VEXTO_DEMO_PUBLISHER_KEY}" PARENT_SCOPE)
    return()
  endif()

  if(NOT loopback)
    string(REPLACE ";" "\n" items "${given}")
    string(REPLACE "\n" ";" items "${items}")
    foreach(item IN LISTS items)
      string(STRIP "${item}" item)
      if(item STREQUAL VEXTO_DEMO_PUBLISHER_KEY OR item STREQUAL VEXTO_DEMO_PUBLISHER_NAME)
        message(FATAL_ERROR
          "VEXTO_INSTALLER_PUBLISHER names the service double's demo publisher (${item}), whose private key "
          "is public; a build for ${origin} must trust its own publisher only.")
      endif()
    endforeach()
  endif()
  set(${out_var} "${given}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vexto_installer_publisher("${VEXTO_WEB_ORIGIN}" "${VEXTO_INSTALLER_PUBLISHER}" publisher)
  message(STATUS "installer publisher: ${publisher}")
endif()
