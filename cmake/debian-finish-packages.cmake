# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS). What
# CPack cannot give a Debian package is added here, and each package is built
# again with its files and its other control files unchanged:
#   - Multi-Arch: same, on every package: their files are the same on every
#     architecture but those in the multiarch library folder;
#   - in the shared library's package, dpkg's ldconfig trigger instead of the
#     maintainer scripts that CPack gives it, which call ldconfig;
#   - in that package, a symbols file made by dpkg-gensymbols from the library
#     and the template beside this file (<package>.symbols), which gives the
#     version each name came in: a name the template has and the library lacks
#     stops the packaging, and a new name takes this release's version.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "\nMulti-Arch:")
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()
  string(REGEX MATCH "(^|\n)Package: ([^\n]*)" _ "${control}")
  set(name "${CMAKE_MATCH_2}")
  string(REGEX MATCH "(^|\n)Version: ([^\n-]*)" _ "${control}")
  set(upstream_version "${CMAKE_MATCH_2}")

  if(EXISTS "${tree}/DEBIAN/postinst")
    file(READ "${tree}/DEBIAN/postinst" postinst)
    if(postinst MATCHES "ldconfig")
      file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
      file(WRITE "${tree}/DEBIAN/triggers" "activate-noawait ldconfig\n")
    endif()
  endif()

  # The shared library itself, not its links.
  file(GLOB candidates "${tree}/usr/lib/*/lib*.so.*")
  set(libraries "")
  foreach(candidate IN LISTS candidates)
    if(NOT IS_SYMLINK "${candidate}")
      list(APPEND libraries "-e${candidate}")
    endif()
  endforeach()
  if(libraries)
    set(template "${CMAKE_CURRENT_LIST_DIR}/${name}.symbols")
    if(NOT EXISTS "${template}")
      message(FATAL_ERROR "${name} holds a shared library, but there is no symbols template ${template}")
    endif()
    # Without a debian/ folder of a source package, dpkg-gensymbols is told
    # everything: the package, its tree, the version and the library.
    execute_process(COMMAND dpkg-gensymbols -p${name} -P${tree} -v${upstream_version} -I${template}
        ${libraries} -O${tree}/DEBIAN/symbols
      RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-gensymbols failed on ${template}:\n${report}")
    endif()
    # dpkg-gensymbols keeps a name of the template that the library lacks: the
    # names of the file must be what the library exports, neither more nor less.
    string(REPLACE "-e" "" library_files "${libraries}")
    execute_process(COMMAND nm -D --defined-only --format=posix ${library_files}
      OUTPUT_VARIABLE exported COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${exported}" exported)
    string(REPLACE "\n" ";" exported "${exported}")
    list(TRANSFORM exported REPLACE "^([A-Za-z_0-9]+) .*" "\\1")
    file(STRINGS "${tree}/DEBIAN/symbols" listed REGEX "^ [A-Za-z_0-9]+@Base ")
    list(TRANSFORM listed REPLACE "^ ([A-Za-z_0-9]+)@Base .*" "\\1")
    list(SORT exported)
    list(SORT listed)
    if(NOT exported STREQUAL listed)
      message(FATAL_ERROR "The symbols file of ${name} names ${listed}, but the library exports "
        "${exported}: ${template} names what the library lacks")
    endif()
  endif()

  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
