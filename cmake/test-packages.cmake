# What the tests and benchmarks need of this machine, looked for before any of
# them is configured, so that one message names everything that is missing and
# the way to build without them.
set(console80_missing_packages "")
# GoogleTest built from its sources (CONSOLE80_GTEST_SOURCE_DIR) needs no library.
if(NOT CONSOLE80_GTEST_SOURCE_DIR)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND console80_missing_packages "GoogleTest (Debian: libgtest-dev)")
  endif()
endif()
# The end-to-end tests read the screen through libvterm, found by pkg-config;
# they run on a POSIX host only.
if(NOT WIN32)
  find_package(PkgConfig QUIET)
  if(NOT PKG_CONFIG_FOUND)
    list(APPEND console80_missing_packages "pkg-config (Debian: pkg-config)"
      "libvterm (Debian: libvterm-dev)")
  else()
    pkg_check_modules(console80_vterm QUIET vterm)
    if(NOT console80_vterm_FOUND)
      list(APPEND console80_missing_packages "libvterm (Debian: libvterm-dev)")
    endif()
  endif()
endif()
if(console80_missing_packages)
  list(JOIN console80_missing_packages ", " console80_missing_list)
  message(FATAL_ERROR "The tests need packages that are not installed: ${console80_missing_list}. "
    "Install them (on Debian or Ubuntu: tools/setup --test), or configure with "
    "-DCONSOLE80_TESTS=OFF to build the library and the programs without the tests.")
endif()
