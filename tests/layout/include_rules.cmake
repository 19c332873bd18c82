# The include rules of docs/architecture.md: which folder's sources may
# include which of the project's own headers. The library includes only its
# own files and the platform's seam; a platform folder includes only what it
# shares by name with the others; the line editor's headers each include only
# those below them; a program includes only the installed header and files
# beside it. A system header (<...>) is anyone's.
#   cmake -DSOURCE_DIR=<checkout> -P include_rules.cmake
cmake_policy(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "include_rules.cmake needs -DSOURCE_DIR=...")
endif()

# Folder (from the checkout) and the prefixes its quoted includes may have.
set(seam "platform/platform.h")
set(rules
  "console/|console/,${seam}"
  "platform/shared/|platform/shared/,${seam}"
  "platform/editing/|platform/editing/,platform/shared/"
  "platform/terminal/|platform/terminal/,platform/editing/,platform/shared/,${seam}"
  "platform/posix/|platform/posix/,platform/terminal/,platform/editing/,platform/shared/,${seam}"
  "platform/wasm/|platform/wasm/,platform/terminal/,platform/editing/,platform/shared/,${seam}"
  "platform/windows/|platform/windows/,platform/shared/,${seam}"
  "platform/baremetal/|platform/baremetal/,platform/editing/,platform/shared/,${seam}")
# The line editor's headers, lowest first: each includes only those before it.
set(editing_order line_entry.h entry_layout.h line_drawing.h screen_moves.h entry_history.h
  editor_state.h line_editing.h)

set(broken "")
set(checked 0)

function(check_file file allowed)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()  # <...>: a system header, or the installed <console80/...>
    endif()
    set(included ${CMAKE_MATCH_1})
    set(ok FALSE)
    if(allowed STREQUAL "beside")
      # A program's own file, found beside it.
      if(NOT included MATCHES "/")
        get_filename_component(folder ${file} DIRECTORY)
        if(EXISTS ${folder}/${included})
          set(ok TRUE)
        endif()
      endif()
    else()
      foreach(prefix IN LISTS allowed)
        string(FIND "${included}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
    endif()
    if(NOT ok)
      list(APPEND broken "${name} includes \"${included}\"")
    endif()
  endforeach()
  set(broken ${broken} PARENT_SCOPE)
endfunction()

foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  string(REPLACE "," ";" parts "${parts}")
  file(GLOB sources LIST_DIRECTORIES false ${SOURCE_DIR}/${folder}*.cpp ${SOURCE_DIR}/${folder}*.h)
  foreach(source IN LISTS sources)
    check_file(${source} "${parts}")
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()

# The seam includes none of the project's headers.
check_file(${SOURCE_DIR}/${seam} "-")
math(EXPR checked "${checked} + 1")

# The programs, as their users write them.
file(GLOB programs LIST_DIRECTORIES false ${SOURCE_DIR}/programs/demos/*.cpp
  ${SOURCE_DIR}/programs/demos/*.h ${SOURCE_DIR}/programs/interactive/*.cpp
  ${SOURCE_DIR}/programs/interactive/*.h)
foreach(source IN LISTS programs)
  check_file(${source} "beside")
  math(EXPR checked "${checked} + 1")
endforeach()

# The editor's headers in their order.
list(LENGTH editing_order count)
math(EXPR last "${count} - 1")
foreach(rank RANGE ${last})
  list(GET editing_order ${rank} header)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${SOURCE_DIR}/platform/editing/${header})
  file(STRINGS ${SOURCE_DIR}/platform/editing/${header} lines
    REGEX "#[ \t]*include[ \t]*\"platform/editing/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\"platform/editing/([^\"]+)\".*" "\\1" included "${line}")
    list(FIND editing_order ${included} included_rank)
    if(included_rank LESS 0 OR NOT included_rank LESS rank)
      list(APPEND broken "${name} includes platform/editing/${included}, not below it")
    endif()
  endforeach()
endforeach()
file(GLOB editing_headers LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}/platform/editing
  ${SOURCE_DIR}/platform/editing/*.h)
foreach(header IN LISTS editing_headers)
  if(NOT header IN_LIST editing_order)
    list(APPEND broken "platform/editing/${header} has no place in the editor's order")
  endif()
endforeach()

if(checked LESS 60)
  message(FATAL_ERROR "Only ${checked} sources found under ${SOURCE_DIR}")
endif()
if(broken)
  list(JOIN broken "\n  " shown)
  message(FATAL_ERROR "Includes that the layers do not allow:\n  ${shown}")
endif()
message(STATUS "${checked} sources, every include as the layers allow")
