# `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr, for
# the processor the build is for (a toolchain file's too):
#   libconsole80-dev  the development component (headers, archive, .so link,
#                     CMake package, .pc, manual pages);
#   libconsole80-2    in a shared build, the runtime component (the shared
#                     library), which libconsole80-dev then depends on;
#   libconsole80-doc  Architecture: all, the guide (README, docs/ and
#                     examples/) with the licence and CHANGELOG.md, in
#                     /usr/share/doc/console80.
# The two of the architecture are Multi-Arch: same, with the library in the
# multiarch folder of that architecture; libconsole80-2 has a symbols file
# (debian-finish-packages.cmake, from debian/libconsole80-2.symbols). Their
# sections and descriptions are those of debian/control, the source package's,
# and each package's /usr/share/doc/<package>/ has debian/copyright and
# changelog.Debian.gz (made from CHANGELOG.md).
set(CONSOLE80_DEB_MAINTAINER "console80 authors <console80@users.invalid>" CACHE STRING
  "The Maintainer field of the Debian packages: a name and an address")

set(console80_deb_dev_package libconsole80-dev)
set(console80_deb_runtime_package libconsole80-${PROJECT_VERSION_MAJOR})
set(console80_deb_doc_package libconsole80-doc)
set(console80_deb_revision 1)
set(console80_deb_version ${PROJECT_VERSION}-${console80_deb_revision})
set(console80_deb_dir ${PROJECT_BINARY_DIR}/debian)
set(console80_deb_source_dir ${PROJECT_SOURCE_DIR}/debian)

# The Debian architecture of the processor built for, from its multiarch
# tuple (i386-linux-gnu: i386), so that a cross build's packages are named
# and labelled for their own processor, not for the machine that made them.
set(console80_deb_architecture "")
find_program(CONSOLE80_DPKG_ARCHITECTURE dpkg-architecture)
if(CMAKE_LIBRARY_ARCHITECTURE AND CONSOLE80_DPKG_ARCHITECTURE)
  # -f: a DEB_HOST_ARCH in the environment (dpkg-buildpackage's) must not answer for the tuple.
  execute_process(COMMAND ${CONSOLE80_DPKG_ARCHITECTURE} -f -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE console80_deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

# A field of a package of debian/control (or of its source, where the package
# has none): its Section, or its Description as CPack takes it (the synopsis,
# then the paragraphs, " ." an empty line). A debian/ of a distribution's own
# may name other packages: what it lacks stops cpack, not the build.
set(console80_deb_control_lacks "")
function(console80_deb_control_field package field variable)
  set(lines "")
  if(EXISTS ${console80_deb_source_dir}/control)
    file(STRINGS ${console80_deb_source_dir}/control lines)
  endif()
  set(in_package ON)
  set(value "")
  set(in_field OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Package: (.*)$")
      set(in_package OFF)
      if(CMAKE_MATCH_1 STREQUAL package)
        set(in_package ON)
      endif()
    elseif(in_package AND line MATCHES "^${field}: (.*)$")
      set(value "${CMAKE_MATCH_1}")
      set(in_field ON)
    elseif(in_field AND line MATCHES "^ (.*)$")
      if(CMAKE_MATCH_1 STREQUAL ".")
        string(APPEND value "\n")
      else()
        string(APPEND value "\n${CMAKE_MATCH_1}")
      endif()
    else()
      set(in_field OFF)
    endif()
  endforeach()
  if(value STREQUAL "")
    set(console80_deb_control_lacks ${console80_deb_control_lacks} "${package}'s ${field}" PARENT_SCOPE)
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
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
  # A list of CMake's keeps a ";" or an unclosed "[" of its items from
  # splitting it (`ESC [ > c` is such a "["): while the lines are a list, each
  # of the three is a word of its own, given back in the changelog written.
  file(READ ${markdown} content)
  string(REPLACE ";" "@semicolon@" content "${content}")
  string(REPLACE "[" "@open@" content "${content}")
  string(REPLACE "]" "@close@" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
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
  string(REPLACE "@semicolon@" ";" text "${text}")
  string(REPLACE "@open@" "[" text "${text}")
  string(REPLACE "@close@" "]" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()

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
  install(FILES ${console80_deb_source_dir}/copyright ${console80_deb_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
console80_deb_documentation(debian-development ${console80_deb_dev_package})
console80_deb_documentation(debian-doc ${console80_deb_doc_package})
install(FILES ${console80_deb_source_dir}/${console80_deb_doc_package}.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${console80_deb_doc_package}
  COMPONENT debian-doc EXCLUDE_FROM_ALL)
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
if(console80_deb_architecture)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${console80_deb_architecture})
endif()

# Each package: its name, its components, and its section and description
# from debian/control.
function(console80_deb_package group package)
  string(TOUPPER ${group} group_upper)
  set(CPACK_DEBIAN_${group_upper}_PACKAGE_NAME ${package} PARENT_SCOPE)
  console80_deb_control_field(${package} Section section)
  set(CPACK_DEBIAN_${group_upper}_PACKAGE_SECTION "${section}" PARENT_SCOPE)
  console80_deb_control_field(${package} Description description)
  set(CPACK_DEBIAN_${group_upper}_DESCRIPTION "${description}" PARENT_SCOPE)
  set(console80_deb_control_lacks ${console80_deb_control_lacks} PARENT_SCOPE)
  foreach(component IN LISTS ARGN)
    string(TOUPPER ${component} component_upper)
    set(CPACK_COMPONENT_${component_upper}_GROUP ${group} PARENT_SCOPE)
  endforeach()
  set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${ARGN} PARENT_SCOPE)
endfunction()
set(CPACK_COMPONENTS_ALL "")
console80_deb_package(development ${console80_deb_dev_package} development debian-development)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS ${console80_deb_doc_package})
console80_deb_package(doc ${console80_deb_doc_package} guide documentation debian-doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
if(BUILD_SHARED_LIBS)
  console80_deb_package(runtime ${console80_deb_runtime_package} runtime debian-runtime)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${console80_deb_runtime_package} (= ${console80_deb_version})")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
  # The shlibs file: a program built on 2.x needs 2.x at least as new.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
else()
  # The description of a static build's package, which has no shared library.
  string(REPLACE " and the link to the shared library." "." CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "${CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION}")
endif()

# What CPack cannot give the packages (Multi-Arch, the ldconfig trigger, the
# symbols file) is added once they are made, by a script that also checks
# where the library is; what it needs of this build:
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-finish-packages.cmake)
set(CPACK_CONSOLE80_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
set(CPACK_CONSOLE80_RUNTIME_PACKAGE ${console80_deb_runtime_package})
set(CPACK_CONSOLE80_SHARED_LIBRARY "")
if(BUILD_SHARED_LIBS)
  set(CPACK_CONSOLE80_SHARED_LIBRARY libconsole80.so.${PROJECT_VERSION})
endif()
set(CPACK_CONSOLE80_SYMBOLS_TEMPLATE ${console80_deb_source_dir}/${console80_deb_runtime_package}.symbols)

# At cpack time, before anything is made: a Debian package puts the library
# in /usr/lib/<multiarch>, for the architecture it is labelled with, which
# the environment then gives dpkg-shlibdeps and dpkg-gensymbols too.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/console80-cpack-options.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "cmake_policy(VERSION 3.25)
# The source package is the tracked files alone, which CPack cannot tell
# from the build folders in the tree.
if(CPACK_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR \"console80's source package is made by tools/release, from the files git \"
    \"tracks (git archive), with its checksum; CPack would pack the build folders too.\")
endif()
if(NOT CPACK_GENERATOR STREQUAL \"DEB\")
  return()
endif()
# Each package's description starts with a synopsis of its own.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
if(NOT \"${console80_deb_control_lacks}\" STREQUAL \"\")
  message(FATAL_ERROR \"The Debian packages take their sections and descriptions from \"
    \"${console80_deb_source_dir}/control, which lacks ${console80_deb_control_lacks}.\")
endif()
if(NOT ${console80_deb_gzip_found})
  message(FATAL_ERROR \"A Debian package needs gzip, for its changelog; configure again once it is installed.\")
endif()
if(NOT \"${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
  message(FATAL_ERROR \"This build is configured for ${CMAKE_INSTALL_PREFIX}; a Debian \"
    \"package needs a build configured with -DCMAKE_INSTALL_PREFIX=/usr, which puts the \"
    \"library in /usr/lib/<multiarch> as Debian's packages do.\")
endif()
if(\"${console80_deb_architecture}\" STREQUAL \"\")
  message(FATAL_ERROR \"This build names no Debian architecture: CMake found no multiarch \"
    \"tuple for its compiler (CMAKE_LIBRARY_ARCHITECTURE '${CMAKE_LIBRARY_ARCHITECTURE}') or \"
    \"no dpkg-architecture (Debian: dpkg-dev). A toolchain file for a cross build sets \"
    \"CMAKE_LIBRARY_ARCHITECTURE, as cmake/toolchains/i386-linux-gnu.cmake does.\")
endif()
if(NOT \"${CMAKE_INSTALL_LIBDIR}\" STREQUAL \"lib/${CMAKE_LIBRARY_ARCHITECTURE}\")
  message(FATAL_ERROR \"This build installs its library in /usr/${CMAKE_INSTALL_LIBDIR}; a \"
    \"Debian package for ${console80_deb_architecture} puts it in \"
    \"/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}: configure without CMAKE_INSTALL_LIBDIR, or with \"
    \"-DCMAKE_INSTALL_LIBDIR=lib/${CMAKE_LIBRARY_ARCHITECTURE}.\")
endif()
set(ENV{DEB_HOST_ARCH} \"${console80_deb_architecture}\")
set(ENV{DEB_HOST_MULTIARCH} \"${CMAKE_LIBRARY_ARCHITECTURE}\")
")
set(CPACK_GENERATOR DEB)
include(CPack)
