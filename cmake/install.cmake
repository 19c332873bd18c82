# What `cmake --install` puts in place, and (at the top level) the Debian
# packages made of it.
#
#   component development (the default, and libconsole80-dev):
#     <libdir>/libconsole80.a, and in a shared build the link libconsole80.so
#     <includedir>/console80/console.h, and console.inc and console-gas.inc
#     (with the invoke*.inc files they include)
#     for programs in NASM and GNU as
#     <libdir>/cmake/console80/  the package for find_package(console80)
#     <libdir>/pkgconfig/console80.pc
#     <mandir>/man3/  the manual pages (manual.cmake)
#   component runtime (a shared build, and libconsole80-2):
#     <libdir>/libconsole80.so.2 and libconsole80.so.2.MINOR.PATCH
#   component documentation: <docdir>/LICENSE and CHANGELOG.md
#   component guide (also in libconsole80-dev): <docdir>/README.md, docs/
#     and examples/
#   component programs:
#     <libexecdir>/console80/    the fourteen programs, off PATH: their short
#                                names would clash with other commands
# Under the /usr prefix <libdir> is the multiarch folder (lib/x86_64-linux-gnu).
include(CMakePackageConfigHelpers)

set(console80_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/console80)

install(TARGETS console80 EXPORT console80-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# A shared build's archive has an export file of its own, which the package
# reads where it is installed: a distribution that ships the archive apart
# from the shared library (an RPM's -static) leaves the rest of the package
# whole without it.
if(BUILD_SHARED_LIBS)
  install(TARGETS console80_static EXPORT console80-static-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(EXPORT console80-static-targets NAMESPACE console80::
    DESTINATION ${console80_package_dir} COMPONENT development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/console/include/console80/console.h
  ${PROJECT_SOURCE_DIR}/console/include/console80/console.inc
  ${PROJECT_SOURCE_DIR}/console/include/console80/invoke.inc
  ${PROJECT_SOURCE_DIR}/console/include/console80/invoke-arguments.inc
  ${PROJECT_SOURCE_DIR}/console/include/console80/console-gas.inc
  ${PROJECT_SOURCE_DIR}/console/include/console80/invoke-gas.inc
  ${PROJECT_SOURCE_DIR}/console/include/console80/invoke-operands-gas.inc
  ${PROJECT_SOURCE_DIR}/console/include/console80/invoke-kinds-gas.inc
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/console80 COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)
# The README links to the header in the source tree; installed, the link leads
# to the installed header, wherever the prefix and the folders put the two.
# Written at install time, since `cmake --install --prefix` may change them.
install(CODE "
  set(console80_docdir \"${CMAKE_INSTALL_DOCDIR}\")
  set(console80_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  foreach(name docdir includedir)
    if(NOT IS_ABSOLUTE \"\${console80_\${name}}\")
      set(console80_\${name} \"\${CMAKE_INSTALL_PREFIX}/\${console80_\${name}}\")
    endif()
  endforeach()
  file(RELATIVE_PATH console80_header_link \"\${console80_docdir}\" \"\${console80_includedir}\")
  file(READ \"${PROJECT_SOURCE_DIR}/README.md\" console80_readme)
  string(REPLACE \"](console/include/console80/\" \"](\${console80_header_link}/console80/\"
    console80_readme \"\${console80_readme}\")
  file(WRITE \"${PROJECT_BINARY_DIR}/installed-guide/README.md\" \"\${console80_readme}\")
" COMPONENT guide)
install(FILES ${PROJECT_BINARY_DIR}/installed-guide/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT guide)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs ${PROJECT_SOURCE_DIR}/examples
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT guide)

install(EXPORT console80-targets NAMESPACE console80::
  DESTINATION ${console80_package_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/console80-config.cmake.in
  ${PROJECT_BINARY_DIR}/console80-config.cmake
  INSTALL_DESTINATION ${console80_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/console80-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/console80-config.cmake
  ${PROJECT_BINARY_DIR}/console80-config-version.cmake
  DESTINATION ${console80_package_dir} COMPONENT development)

# The .pc file names the prefix it is installed under, which `cmake --install
# --prefix` may change after configure: it is written at install time, with
# plain paths, so pkg-config prints -I/usr/include (or nothing for a system
# folder), never a path through pkgconfig/../... A staged tree (DESTDIR, an
# unpacked package) is read with PKG_CONFIG_SYSROOT_DIR set to its root.
# The version and description now; the paths, left as @...@, at install time.
foreach(name prefix libdir includedir)
  set(console80_pc_${name} "@console80_pc_${name}@")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/console80.pc.in ${PROJECT_BINARY_DIR}/console80.pc.in @ONLY)
install(CODE "
  set(console80_pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(console80_pc_libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(console80_pc_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  foreach(name libdir includedir)
    if(NOT IS_ABSOLUTE \"\${console80_pc_\${name}}\")
      set(console80_pc_\${name} \"\\\${prefix}/\${console80_pc_\${name}}\")
    endif()
  endforeach()
  configure_file(\"${PROJECT_BINARY_DIR}/console80.pc.in\"
    \"${PROJECT_BINARY_DIR}/installed-pkgconfig/console80.pc\" @ONLY)
" COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/installed-pkgconfig/console80.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

include(${CMAKE_CURRENT_LIST_DIR}/manual.cmake)

get_property(console80_programs GLOBAL PROPERTY CONSOLE80_PROGRAM_TARGETS)
if(console80_programs)
  install(TARGETS ${console80_programs}
    RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/console80 COMPONENT programs)
endif()

# The Debian packages are console80's own, made by a top-level build. Included
# in another project, console80 leaves CPack and every CPACK_ setting to it:
# that project's cpack packages console80's components with its own.
if(PROJECT_IS_TOP_LEVEL)
  include(${CMAKE_CURRENT_LIST_DIR}/debian-packages.cmake)
endif()
