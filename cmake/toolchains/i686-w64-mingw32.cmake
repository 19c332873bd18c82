# 32-bit Windows console programs, the programs' first target, with Debian's
# MinGW-w64 cross compiler. Built to prove that they compile and link: running
# them needs Wine's 32-bit half, which this build does not ask for, and a
# 32-bit program on a 64-bit-only Wine ends at once with status 0, so no test
# of this build may run there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(mingw_triplet i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
