# What the static archive defines for every program that links it, against
# what may meet a user's names: the routines and the object that
# <console80/console.h> declares, and names under the console80 namespace.
# Any other global symbol could clash with a program's own, or be taken for
# one of them without a word.
#   cmake -DNM=nm -DARCHIVE=libconsole80.a -DHEADER=console.h [-DABSENT=names]
#     -P archive_symbols.cmake
# The names of the header are read from its declarations (each marked
# CONSOLE80_API), so that a routine added there is expected here too; ABSENT
# names those it declares only for other processors (ShowCallerRegisters64
# on i386).
cmake_policy(VERSION 3.25)
foreach(variable NM ARCHIVE HEADER)
  if(NOT ${variable})
    message(FATAL_ERROR "archive_symbols.cmake needs -D${variable}=...")
  endif()
endforeach()

file(STRINGS ${HEADER} declarations REGEX "^CONSOLE80_API ")
set(header_names "")
foreach(declaration IN LISTS declarations)
  # One test at a time: a failed MATCHES clears what an earlier one found.
  if(declaration MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ ]*\\(")
    list(APPEND header_names ${CMAKE_MATCH_1})
  elseif(declaration MATCHES "^CONSOLE80_API extern .*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[ ]*;")
    list(APPEND header_names ${CMAKE_MATCH_1})
  else()
    message(FATAL_ERROR "No routine or object name in the declaration: ${declaration}")
  endif()
endforeach()
list(REMOVE_DUPLICATES header_names)
if(ABSENT)
  list(REMOVE_ITEM header_names ${ABSENT})
endif()
# The header's inline helpers: an unoptimised build may keep them, as weak
# definitions that every program including the header makes alike.
file(STRINGS ${HEADER} inline_declarations REGEX "^(CONSOLE80_INLINE|inline) ")
set(inline_names "")
foreach(declaration IN LISTS inline_declarations)
  if(declaration MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ ]*\\(")
    list(APPEND inline_names ${CMAKE_MATCH_1})
  endif()
endforeach()
list(LENGTH header_names header_count)
if(header_count LESS 30)
  message(FATAL_ERROR "Only ${header_count} declarations read from ${HEADER}: ${header_names}")
endif()

# Each member's global definitions, demangled: "address type name", a name
# with blanks when it is a C++ one.
execute_process(COMMAND ${NM} -g --defined-only -C ${ARCHIVE}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${ARCHIVE}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(defined "")
set(strangers "")
set(ours 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]* ([A-Za-z]) (.+)$")
    continue()  # a member's name, or a blank line between members
  endif()
  set(type ${CMAKE_MATCH_1})
  set(name "${CMAKE_MATCH_2}")
  if(name MATCHES "^console80::")
    math(EXPR ours "${ours} + 1")
  elseif(name IN_LIST header_names)
    list(APPEND defined ${name})
  # An inline routine of the header's or of the standard library that an
  # unoptimised build keeps is a weak definition, the same as every other
  # program's; the address sanitizer marks each global of ours with one of
  # its own.
  elseif(type STREQUAL "W" AND name MATCHES "^([A-Za-z_][A-Za-z0-9_]*)(\\(.*\\))?$" AND
         CMAKE_MATCH_1 IN_LIST inline_names)
  elseif((type STREQUAL "W" AND name MATCHES "^std::") OR name MATCHES "^__odr_asan\\.")
  # GCC's helpers of 32-bit position-independent code, hidden, and one copy
  # of each in a program, whoever brought it.
  elseif(name MATCHES "^__x86\\.get_pc_thunk\\.[a-z]+$")
  else()
    list(APPEND strangers "${type} ${name}")
  endif()
endforeach()

set(missing ${header_names})
list(REMOVE_ITEM missing ${defined})
if(strangers)
  list(JOIN strangers "\n  " shown)
  message(FATAL_ERROR "${ARCHIVE} defines global symbols that are neither the header's nor "
    "under console80::\n  ${shown}")
endif()
if(missing)
  message(FATAL_ERROR "${ARCHIVE} does not define what the header declares: ${missing}")
endif()
list(REMOVE_DUPLICATES defined)
list(LENGTH defined defined_count)
message(STATUS "${ARCHIVE}: the header's ${defined_count} names and ${ours} under console80::")
