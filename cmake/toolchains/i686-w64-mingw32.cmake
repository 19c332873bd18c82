# 32-bit Windows console programs, the programs' first target, with Debian's
# MinGW-w64 cross compiler; the programs and tests run under Wine's 32-bit
# loader (Debian's wine32:i386). Without it, Wine ends a 32-bit program at
# once with status 0, so tools/test-windows checks a program's output first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(mingw_triplet i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

set(wine_bits 32)
include(${CMAKE_CURRENT_LIST_DIR}/../find-wine.cmake)
if(CONSOLE80_WINE_COMMAND)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE80_WINE_TEST_COMMAND})
endif()
