# What `cmake --install` puts in place, and the Debian package made of it.
#
#   component development (the default, and the Debian package):
#     <libdir>/libconsole80.a
#     <includedir>/console80/console/console.h, .../platform/platform.h
#     <libdir>/cmake/console80/  the package for find_package(console80)
#     <libdir>/pkgconfig/console80.pc
#   component programs:
#     <libexecdir>/console80/    the fourteen programs, off PATH: their short
#                                names would clash with other commands
include(CMakePackageConfigHelpers)

set(console80_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/console80)
set(console80_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/console80)

install(TARGETS console EXPORT console80-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/console/console.h
  DESTINATION ${console80_include_dir}/console COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/platform/platform.h
  DESTINATION ${console80_include_dir}/platform COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)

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

# The .pc file finds its prefix from where it lies, so an install moved
# elsewhere (a staging folder, an unpacked package) still gives the right paths.
function(console80_pkgconfig_dir variable directory)
  if(IS_ABSOLUTE "${directory}")
    set(${variable} "${directory}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${directory}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(console80_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH console80_pc_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" console80_pc_up "${console80_pc_up}")
  set(console80_pc_prefix "\${pcfiledir}/${console80_pc_up}")
endif()
console80_pkgconfig_dir(console80_pc_libdir "${CMAKE_INSTALL_LIBDIR}")
console80_pkgconfig_dir(console80_pc_includedir "${console80_include_dir}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/console80.pc.in ${PROJECT_BINARY_DIR}/console80.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/console80.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

get_property(console80_programs GLOBAL PROPERTY CONSOLE_PROGRAM_TARGETS)
if(console80_programs)
  install(TARGETS ${console80_programs}
    RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/console80 COMPONENT programs)
endif()

# cpack -G DEB in the build folder: the development component, as libconsole80-dev.
set(CPACK_PACKAGE_NAME libconsole80-dev)
set(CPACK_PACKAGE_VENDOR "the console80 authors")
set(CPACK_PACKAGE_CONTACT "the console80 authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the development component goes in, as one package.
set(CPACK_COMPONENTS_ALL development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The static library and headers of console80, with its CMake package\n(find_package(console80)) and its pkg-config file (console80.pc).")
set(CPACK_GENERATOR DEB)
include(CPack)
