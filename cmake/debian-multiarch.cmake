# The library folder of a build for /usr on Debian or Ubuntu is the multiarch
# one of the processor built for, lib/<tuple>, as in every package there, so
# that the libraries of several architectures install side by side.
# GNUInstallDirs chooses it for a native build only: in a cross build (a
# toolchain file, or debhelper's -a) it falls back to lib, which would put an
# i386 library where the amd64 one goes. Included before GNUInstallDirs,
# this gives a cross build the same folder a native one gets; a libdir given
# on the command line wins, as always.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND EXISTS /etc/debian_version
   AND CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
    "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})")
endif()
