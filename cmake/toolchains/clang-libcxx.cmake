# clang++ with LLVM's standard library, libc++, instead of libstdc++. (C is
# for GoogleTest's own project, when it is built from its sources.)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
