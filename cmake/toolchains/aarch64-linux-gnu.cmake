# 64-bit ARM with Debian's cross compiler (g++-aarch64-linux-gnu); the
# programs and tests run under qemu-user. Their libraries, the C library
# among them, come from the arm64 multiarch packages, so the emulator's root
# for them is /. (The cross compiler's own copy of the C library under
# /usr/aarch64-linux-gnu hangs in the child of a fork under qemu-user 7.2.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
