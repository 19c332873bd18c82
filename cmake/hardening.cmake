# Hardened by default with GCC and Clang on Linux: the stack protector,
# _FORTIFY_SOURCE=2 in optimised builds, full RELRO with immediate binding,
# position-independent executables, and, as in Debian's own builds, stack clash
# protection. (Not -fcf-protection: Debian 12's C start files carry no CET
# mark, so the linker drops it from every program however its own code was
# built.) Each is left out where the flags given
# already decide it: a packager's or user's CMAKE_CXX_FLAGS (and those of the
# build type), CMAKE_EXE_LINKER_FLAGS and CMAKE_SHARED_LINKER_FLAGS, which
# dpkg-buildflags fills through CXXFLAGS and LDFLAGS, or
# CMAKE_POSITION_INDEPENDENT_CODE. Other systems take none: MinGW's PE files
# have no RELRO, and its stack protector needs a library of its own.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  return()
endif()

set(console80_given_compile_flags "${CMAKE_CXX_FLAGS}")
foreach(configuration DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  string(APPEND console80_given_compile_flags " ${CMAKE_CXX_FLAGS_${configuration}}")
endforeach()
set(console80_given_link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}")

if(NOT console80_given_compile_flags MATCHES "-f(no-)?stack-protector")
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>)
endif()
include(CheckCXXCompilerFlag)
if(NOT console80_given_compile_flags MATCHES "-f(no-)?stack-clash-protection")
  check_cxx_compiler_flag(-fstack-clash-protection CONSOLE80_HAS_STACK_CLASH_PROTECTION)
  if(CONSOLE80_HAS_STACK_CLASH_PROTECTION)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fstack-clash-protection>)
  endif()
endif()
# Only with optimisation, without which glibc warns that it does nothing; the
# compiler's own definition, where it has one, gives way to this one. (These
# are C and C++ options: the assembler's sources take none.)
if(NOT console80_given_compile_flags MATCHES "_FORTIFY_SOURCE")
  add_compile_options(
    "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
if(NOT console80_given_link_flags MATCHES "relro")
  add_link_options(LINKER:-z,relro)
endif()
if(NOT console80_given_link_flags MATCHES "(-z *,?|-z)(now|lazy)")
  add_link_options(LINKER:-z,now)
endif()
if(NOT DEFINED CMAKE_POSITION_INDEPENDENT_CODE AND
   NOT console80_given_compile_flags MATCHES "-f(no-)?(pie|PIE|pic|PIC)( |$)")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Executables are linked as PIE, not only compiled for it.
  include(CheckPIESupported)
  check_pie_supported()
endif()
