# 64-bit Windows console programs with Debian's MinGW-w64 cross compiler; the
# programs and tests run under Wine. The -posix compiler: the default one uses
# the win32 thread model, which lacks the std::mutex that GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/../find-wine.cmake)
if(CONSOLE80_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE80_WINE_TEST_COMMAND})
endif()
