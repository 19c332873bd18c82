# WebAssembly for WASI (preview 1): clang with Debian's wasi-libc, libc++ and
# compiler runtime for wasm32-wasi, linked by lld. Every program is a plain
# WASI module (NAME.wasm) that imports nothing beyond WASI, run by the page's
# worker in a browser or, piped, by any WASI runtime: CTest runs them under
# Node's own WASI.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../platform)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
# libc++ built for the target has no exceptions; the whole project does without.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# wasi-libc comes with its debugging sections; a module for a page goes without.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wl,--strip-all")

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A package such as console80's own for this target is found where it was
# installed (CMAKE_PREFIX_PATH), as it is.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
