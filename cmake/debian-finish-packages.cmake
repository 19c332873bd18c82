# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS). What
# CPack cannot give a Debian package is added here, and each package is built
# again with its files and its other control files unchanged:
#   - Multi-Arch: same on the packages of an architecture, whose files are the
#     same on every architecture but those in the multiarch library folder,
#     and foreign on the Architecture: all one;
#   - in the shared library's package, dpkg's ldconfig trigger instead of the
#     maintainer scripts that CPack gives it, which call ldconfig;
#   - in that package, a symbols file made by dpkg-gensymbols, for the
#     package's architecture, from the library and the template
#     (debian/<package>.symbols), which gives the version each name came in: a
#     name the template has and the library lacks stops the packaging, and a
#     new name takes this release's version.
# Every library of a package must be in the multiarch folder of its
# architecture, and the shared library's package must hold the library: a
# cross build whose library went elsewhere is not packaged.
# Any failure removes every package this run made, so that none half-made is
# left to install, and makes cpack exit with an error.
set(multiarch "${CPACK_CONSOLE80_MULTIARCH}")
set(architecture "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")

function(console80_deb_fail)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE_RECURSE "${package}" "${package}.tree")
  endforeach()
  list(JOIN ARGN "" text)
  message(FATAL_ERROR "${text}\nNo package is left of this run.")
endfunction()

# Runs a command; its failure fails the packaging with what it said.
function(console80_deb_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT status EQUAL 0)
    console80_deb_fail("${what} failed:\n${report}")
  endif()
endfunction()

# The names the symbols file lists must be what the library exports, neither
# more nor less: dpkg-gensymbols keeps a name of the template that the library
# lacks.
function(console80_deb_check_symbols name tree library)
  execute_process(COMMAND nm -D --defined-only --format=posix ${library}
    RESULT_VARIABLE status OUTPUT_VARIABLE exported ERROR_VARIABLE report)
  if(NOT status EQUAL 0)
    console80_deb_fail("nm on ${library} failed:\n${report}")
  endif()
  string(STRIP "${exported}" exported)
  string(REPLACE "\n" ";" exported "${exported}")
  list(TRANSFORM exported REPLACE "^([A-Za-z_0-9]+) .*" "\\1")
  file(STRINGS "${tree}/DEBIAN/symbols" listed REGEX "^ [A-Za-z_0-9]+@Base ")
  list(TRANSFORM listed REPLACE "^ ([A-Za-z_0-9]+)@Base .*" "\\1")
  list(SORT exported)
  list(SORT listed)
  if(NOT exported STREQUAL listed)
    set(lacking ${listed})
    list(REMOVE_ITEM lacking ${exported})
    list(JOIN lacking ", " lacking)
    set(unlisted ${exported})
    list(REMOVE_ITEM unlisted ${listed})
    list(JOIN unlisted ", " unlisted)
    console80_deb_fail("The symbols file of ${name} does not name what the library exports; "
      "the library lacks: ${lacking}; the file lacks: ${unlisted} "
      "(the template: ${CPACK_CONSOLE80_SYMBOLS_TEMPLATE})")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  console80_deb_run("Unpacking ${package}" dpkg-deb --raw-extract "${package}" "${tree}")

  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX MATCH "(^|\n)Package: ([^\n]*)" _ "${control}")
  set(name "${CMAKE_MATCH_2}")
  string(REGEX MATCH "(^|\n)Version: ([^\n-]*)" _ "${control}")
  set(upstream_version "${CMAKE_MATCH_2}")
  string(REGEX MATCH "(^|\n)Architecture: ([^\n]*)" _ "${control}")
  set(package_architecture "${CMAKE_MATCH_2}")
  if(NOT control MATCHES "\nMulti-Arch:")
    set(multi_arch same)
    if(package_architecture STREQUAL "all")
      set(multi_arch foreign)
    endif()
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: ${multi_arch}\n" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()

  # Every library (an archive, a shared library or its link) in the multiarch folder.
  file(GLOB_RECURSE libraries RELATIVE "${tree}" LIST_DIRECTORIES false
    "${tree}/usr/lib*/*.a" "${tree}/usr/lib*/*.so" "${tree}/usr/lib*/*.so.*")
  foreach(library IN LISTS libraries)
    if(NOT library MATCHES "^usr/lib/${multiarch}/[^/]+$")
      console80_deb_fail("${name} would hold /${library}, which belongs in "
        "/usr/lib/${multiarch}/ for ${architecture}")
    endif()
  endforeach()

  if(EXISTS "${tree}/DEBIAN/postinst")
    file(READ "${tree}/DEBIAN/postinst" postinst)
    if(postinst MATCHES "ldconfig")
      file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
      file(WRITE "${tree}/DEBIAN/triggers" "activate-noawait ldconfig\n")
    endif()
  endif()

  if(name STREQUAL CPACK_CONSOLE80_RUNTIME_PACKAGE)
    # The shared library itself, not its links.
    set(library "${tree}/usr/lib/${multiarch}/${CPACK_CONSOLE80_SHARED_LIBRARY}")
    if(CPACK_CONSOLE80_SHARED_LIBRARY STREQUAL "" OR NOT EXISTS "${library}" OR IS_SYMLINK "${library}")
      console80_deb_fail("${name} holds no /usr/lib/${multiarch}/${CPACK_CONSOLE80_SHARED_LIBRARY}, "
        "the shared library it is made for")
    endif()
    if(NOT EXISTS "${CPACK_CONSOLE80_SYMBOLS_TEMPLATE}")
      console80_deb_fail("${name} holds a shared library, but there is no symbols template "
        "${CPACK_CONSOLE80_SYMBOLS_TEMPLATE}")
    endif()
    # Without a debian/ folder to work in, dpkg-gensymbols is told everything:
    # the package, its tree, its architecture, the version and the library.
    console80_deb_run("dpkg-gensymbols on ${CPACK_CONSOLE80_SYMBOLS_TEMPLATE}"
      dpkg-gensymbols -p${name} -P${tree} -a${architecture} -v${upstream_version}
      -I${CPACK_CONSOLE80_SYMBOLS_TEMPLATE} -e${library} -O${tree}/DEBIAN/symbols)
    console80_deb_check_symbols(${name} "${tree}" "${library}")
  endif()

  console80_deb_run("Packing ${package}" dpkg-deb --root-owner-group --build "${tree}" "${package}")
  file(REMOVE_RECURSE "${tree}")
endforeach()
