# `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr:
#   libconsole80-dev  the development component (headers, archive, .so link,
#                     CMake package, .pc, manual pages) and the guide
#                     (README, docs/ and examples/ in /usr/share/doc/console80);
#   libconsole80-2    in a shared build, the runtime component (the shared
#                     library), which libconsole80-dev then depends on.
# Both are Multi-Arch: same; libconsole80-2 has a symbols file
# (debian-finish-packages.cmake, from libconsole80-2.symbols).
# Each package has its own /usr/share/doc/<package>/ with the copyright file
# (machine-readable, made from LICENSE) and changelog.Debian.gz (made from
# CHANGELOG.md).
set(CONSOLE80_DEB_MAINTAINER "console80 authors <console80@users.invalid>" CACHE STRING
  "The Maintainer field of the Debian packages: a name and an address")

set(console80_deb_dev_package libconsole80-dev)
set(console80_deb_runtime_package libconsole80-${PROJECT_VERSION_MAJOR})
set(console80_deb_revision 1)
set(console80_deb_version ${PROJECT_VERSION}-${console80_deb_revision})
set(console80_deb_dir ${PROJECT_BINARY_DIR}/debian)

# The copyright file in the Debian format: LICENSE's copyright line and its
# licence text, which is the one Debian calls Expat.
function(console80_deb_copyright license output)
  file(STRINGS ${license} lines)
  set(text "")
  set(holder "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      set(holder "${CMAKE_MATCH_1}")
    elseif(holder AND line STREQUAL "")
      if(NOT text STREQUAL "")
        string(APPEND text " .\n")
      endif()
    elseif(holder)
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  if(NOT holder)
    message(FATAL_ERROR "${license} has no line \"Copyright (c) ...\"")
  endif()
  file(WRITE ${output}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "${text}")
endfunction()

# A date YYYY-MM-DD as Debian's changelog writes it (RFC 5322), through the
# days since 1970 (the civil-from-days rule, with March as the year's first month).
function(console80_deb_date iso variable)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-0*([0-9]+)-0*([0-9]+)$")
    message(FATAL_ERROR "CHANGELOG.md: \"${iso}\" is no date YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  math(EXPR march_year "${year} - (14 - ${month}) / 12")
  math(EXPR month_from_march "(${month} + 9) % 12")
  math(EXPR days "365 * ${march_year} + ${march_year} / 4 - ${march_year} / 100 + ${march_year} / 400
    + (153 * ${month_from_march} + 2) / 5 + ${day} - 1 - 719468")
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  math(EXPR seconds "${days} * 86400")
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${variable} "${date}" PARENT_SCOPE)
endfunction()

# CHANGELOG.md's releases ("## VERSION (YYYY-MM-DD)" and their "- " items) as
# a Debian changelog, newest first as there.
function(console80_deb_changelog markdown output)
  file(STRINGS ${markdown} lines)
  set(text "")
  set(open_entry "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9.]+) \\(([0-9-]+)\\)$")
      string(APPEND text "${open_entry}")
      console80_deb_date(${CMAKE_MATCH_2} date)
      string(APPEND text "${PROJECT_NAME} (${CMAKE_MATCH_1}-${console80_deb_revision}) unstable; urgency=medium\n\n")
      set(open_entry "\n -- ${CONSOLE80_DEB_MAINTAINER}  ${date}\n\n")
    elseif(open_entry AND line MATCHES "^- (.*)$")
      string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(open_entry AND line MATCHES "^  (.*)$")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(NOT open_entry)
    message(FATAL_ERROR "${markdown} has no release \"## VERSION (YYYY-MM-DD)\"")
  endif()
  string(APPEND text "${open_entry}")
  string(REGEX REPLACE "\n\n$" "\n" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()

console80_deb_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${console80_deb_dir}/copyright)
console80_deb_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${console80_deb_dir}/changelog)
# Compressed as Debian's tools do it: at most, without name or time.
find_program(CONSOLE80_GZIP gzip)
set(console80_deb_gzip_found OFF)
if(CONSOLE80_GZIP)
  set(console80_deb_gzip_found ON)
  execute_process(COMMAND ${CONSOLE80_GZIP} -9 -n -c ${console80_deb_dir}/changelog
    OUTPUT_FILE ${console80_deb_dir}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
endif()

# The documentation folder of each package; these components go into the
# packages only, not into a plain install.
function(console80_deb_documentation component package)
  install(FILES ${console80_deb_dir}/copyright ${console80_deb_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
console80_deb_documentation(debian-development ${console80_deb_dev_package})
if(BUILD_SHARED_LIBS)
  console80_deb_documentation(debian-runtime ${console80_deb_runtime_package})
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the console80 authors")
set(CPACK_PACKAGE_CONTACT "${CONSOLE80_DEB_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with DESTDIR into the staging folder, so that the install rules
# see the prefix /usr itself (the .pc file names it).
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${console80_deb_revision})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CONSOLE80_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${console80_deb_dev_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Each description's first line is its package's synopsis.
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "console library for C and C++ programs (development files)\n"
  "console80 writes text, colours and cursor moves to a terminal or console,\n"
  "reads lines, keys and integers, and shows register and memory dumps.\n"
  "This package holds its header <console80/console.h>, its static library,\n"
  "its CMake package (find_package(console80)), its pkg-config file, its\n"
  "manual pages (console80(3) and one for each routine) and its guide with\n"
  "examples.")
set(CPACK_COMPONENTS_ALL development guide debian-development)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP development)
set(CPACK_COMPONENT_GUIDE_GROUP development)
set(CPACK_COMPONENT_DEBIAN-DEVELOPMENT_GROUP development)
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${console80_deb_runtime_package} (= ${console80_deb_version})")
  string(APPEND CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "\nIt also holds the link to the shared library.")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${console80_deb_runtime_package})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "console library for C and C++ programs (shared library)\n"
    "console80 writes text, colours and cursor moves to a terminal or console,\n"
    "reads lines, keys and integers, and shows register and memory dumps.\n"
    "This package holds its shared library.")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
  # The shlibs file: a program built on 2.x needs 2.x at least as new.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  list(APPEND CPACK_COMPONENTS_ALL runtime debian-runtime)
  set(CPACK_COMPONENT_RUNTIME_GROUP runtime)
  set(CPACK_COMPONENT_DEBIAN-RUNTIME_GROUP runtime)
endif()
# What CPack cannot give the packages (Multi-Arch, the ldconfig trigger, the
# symbols file) is added once they are made.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-finish-packages.cmake)
# At cpack time: the configure's prefix decides the library folder, and only
# /usr gives the multiarch one that Debian's packages use.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/console80-cpack-options.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "cmake_policy(VERSION 3.25)
# Each package's description starts with a synopsis of its own.
if(CPACK_GENERATOR STREQUAL \"DEB\")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
if(CPACK_GENERATOR STREQUAL \"DEB\" AND NOT ${console80_deb_gzip_found})
  message(FATAL_ERROR \"A Debian package needs gzip, for its changelog; configure again once it is installed.\")
endif()
if(CPACK_GENERATOR STREQUAL \"DEB\" AND NOT \"${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
  message(FATAL_ERROR \"This build is configured for ${CMAKE_INSTALL_PREFIX}; a Debian \"
    \"package needs a build configured with -DCMAKE_INSTALL_PREFIX=/usr, which puts the \"
    \"library in /usr/lib/<multiarch> as Debian's packages do.\")
endif()
")
set(CPACK_GENERATOR DEB)
include(CPack)
