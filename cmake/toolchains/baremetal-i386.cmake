# The bare i386 PC: every program is a multiboot (version 1) kernel, NAME.elf,
# that a boot loader or `qemu-system-i386 -kernel` starts in 32-bit protected
# mode with no operating system. The host's g++ in 32-bit mode (Debian's
# g++-12-multilib) compiles; nothing of the C or C++ runtime is linked but
# libgcc's arithmetic helpers: the platform layer (platform/baremetal/) brings
# its own start, memory routines and everything else a program calls.
set(CMAKE_SYSTEM_NAME Baremetal)
set(CMAKE_SYSTEM_PROCESSOR i386)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../platform)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# Ring 0 with no floating-point or vector unit set up: general registers only.
# Nothing runs before main to make the stack protector's guard, and no
# unwinding or run-time type information is there to be had.
set(console80_bare_flags "-m32 -march=i686 -mgeneral-regs-only -fno-pic -fno-pie \
-fno-stack-protector -fno-asynchronous-unwind-tables -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_INIT "${console80_bare_flags}")
set(CMAKE_CXX_FLAGS_INIT "${console80_bare_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-m32")
set(CMAKE_ASM_NASM_FLAGS_INIT "")
# The kernel's layout (loaded at 1 MiB, the multiboot header first) and its
# entry, which no program names and which must therefore be asked for.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static -nostdlib -no-pie \
-Wl,-T,${CMAKE_CURRENT_LIST_DIR}/baremetal-i386.ld -Wl,-u,console80_multiboot_entry -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lgcc" CACHE STRING "")
set(CMAKE_C_STANDARD_LIBRARIES "-lgcc" CACHE STRING "")
# A test program cannot be linked before the platform layer exists.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
