# No source file of the library or of its platform layer is over 400 lines:
# one concern a file, read whole.
#   cmake -DSOURCE_DIR=<checkout> -P file_lengths.cmake
cmake_policy(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "file_lengths.cmake needs -DSOURCE_DIR=...")
endif()
set(limit 400)
file(GLOB_RECURSE sources LIST_DIRECTORIES false
  ${SOURCE_DIR}/console/*.cpp ${SOURCE_DIR}/console/*.h ${SOURCE_DIR}/console/*.asm
  ${SOURCE_DIR}/console/*.inc ${SOURCE_DIR}/console/*.S ${SOURCE_DIR}/console/*.s
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h)
list(LENGTH sources count)
if(count LESS 20)
  message(FATAL_ERROR "Only ${count} sources found under ${SOURCE_DIR}")
endif()
set(long "")
foreach(source IN LISTS sources)
  # file(STRINGS) leaves out empty lines; count the line breaks instead.
  file(READ ${source} text)
  string(REGEX MATCHALL "\n" breaks "${text}")
  list(LENGTH breaks length)
  if(length GREATER limit)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    list(APPEND long "${name} (${length} lines)")
  endif()
endforeach()
if(long)
  list(JOIN long "\n  " shown)
  message(FATAL_ERROR "Over ${limit} lines:\n  ${shown}")
endif()
message(STATUS "${count} sources of the library, none over ${limit} lines")
