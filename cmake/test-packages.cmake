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

# What some test steps need beyond that: each one missing is named with its
# Debian package and what goes without it, in one message; the rest builds
# and runs.
# (On Windows the benchmarks and the end-to-end steps run on the host.)
set(console80_partial_steps "")
if(NOT WIN32)
  # A libc++ build has no output_benchmark whatever is installed, and a cross
  # build would need the library of its own processor, which tools/setup
  # does not install.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND AND CMAKE_CROSSCOMPILING)
      message(STATUS "No output_benchmark: no Google Benchmark for ${CMAKE_SYSTEM_PROCESSOR}")
    elseif(NOT benchmark_FOUND)
      list(APPEND console80_partial_steps
        "Google Benchmark (Debian: libbenchmark-dev): build/<preset>/bench/output_benchmark is not built")
    endif()
  endif()
  find_program(CONSOLE80_FAKETIME faketime)
  if(NOT CONSOLE80_FAKETIME OR NOT EXISTS "${CONSOLE80_FAKETIME}")
    list(APPEND console80_partial_steps
      "faketime (Debian: faketime): the screen picture tests of randomints, randomletters and randomplaces fail")
  endif()
  find_program(CONSOLE80_CLANG clang++)
  set(console80_fuzzer_runtime "")
  if(CONSOLE80_CLANG AND EXISTS "${CONSOLE80_CLANG}")
    execute_process(COMMAND ${CONSOLE80_CLANG} --print-runtime-dir
      OUTPUT_VARIABLE console80_clang_runtime OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(GLOB console80_fuzzer_runtime "${console80_clang_runtime}/libclang_rt.fuzzer*.a")
  endif()
  if(NOT console80_fuzzer_runtime)
    list(APPEND console80_partial_steps "clang with its libFuzzer (Debian: clang, libclang-rt-14-dev): the fuzzers (preset fuzz, the fuzz steps of tools/test) cannot be built")
  endif()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(NOT Python3_Interpreter_FOUND)
    list(APPEND console80_partial_steps
      "Python 3 (Debian: python3): tests/consumers/run fails at its ctypes consumer")
  endif()
  find_program(CONSOLE80_MANDOC mandoc)
  find_program(CONSOLE80_GROFF groff)
  if(NOT CONSOLE80_MANDOC OR NOT EXISTS "${CONSOLE80_MANDOC}" OR NOT CONSOLE80_GROFF
     OR NOT EXISTS "${CONSOLE80_GROFF}")
    list(APPEND console80_partial_steps
      "mandoc and groff (Debian: mandoc, groff-base): the man_pages test skips the pages' lint")
  endif()
endif()
if(console80_partial_steps)
  list(JOIN console80_partial_steps "; " console80_partial_list)
  message(WARNING "Some test steps need packages that are not installed: ${console80_partial_list}. "
    "Install them (on Debian or Ubuntu: tools/setup --test); everything else builds and runs.")
endif()
