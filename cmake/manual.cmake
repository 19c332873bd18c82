# The manual pages, section 3: man/NAME.3.in, one page for console80 and one
# for each family of routines, with the release written in. Each name of a
# page's NAME section (.Nm) is a page of its own, a link to it, so that
# `man 3 ReadHex32` opens ReadSigned(3). Built into <build>/man/man3,
# compressed as Debian's tools do it (at most, without name or time), and
# installed with the development files under <mandir>/man3.
file(GLOB console80_man_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.3.in)
set(console80_man_dir ${PROJECT_BINARY_DIR}/man/man3)
# Made anew at each configure, so no link of a name a page no longer gives stays.
file(REMOVE_RECURSE ${console80_man_dir})
file(MAKE_DIRECTORY ${console80_man_dir})
find_program(CONSOLE80_GZIP gzip)

# The names a page's NAME section gives, in its order.
function(console80_man_names page variable)
  file(STRINGS ${page} lines)
  set(in_name OFF)
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\.Sh NAME")
      set(in_name ON)
    elseif(in_name AND line MATCHES "^\\.Nm ([A-Za-z_0-9]+)")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(in_name AND line MATCHES "^\\.(Nd|Sh)")
      break()
    endif()
  endforeach()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

set(console80_man_pages "")
set(console80_man_links "")
foreach(source IN LISTS console80_man_sources)
  get_filename_component(page ${source} NAME_WLE)  # NAME.3
  configure_file(${source} ${PROJECT_BINARY_DIR}/man/source/${page} @ONLY)
  if(CONSOLE80_GZIP)
    set(suffix .gz)
    add_custom_command(OUTPUT ${console80_man_dir}/${page}.gz
      COMMAND ${CONSOLE80_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/man/source/${page} > ${console80_man_dir}/${page}.gz
      DEPENDS ${PROJECT_BINARY_DIR}/man/source/${page} VERBATIM)
  else()
    set(suffix "")
    add_custom_command(OUTPUT ${console80_man_dir}/${page}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/man/source/${page} ${console80_man_dir}/${page}
      DEPENDS ${PROJECT_BINARY_DIR}/man/source/${page} VERBATIM)
  endif()
  list(APPEND console80_man_pages ${console80_man_dir}/${page}${suffix})
  console80_man_names(${source} names)
  string(REGEX REPLACE "\\.3$" "" page_name ${page})
  foreach(name IN LISTS names)
    if(NOT name STREQUAL page_name)
      file(CREATE_LINK ${page}${suffix} ${console80_man_dir}/${name}.3${suffix} SYMBOLIC)
      list(APPEND console80_man_links ${console80_man_dir}/${name}.3${suffix})
    endif()
  endforeach()
endforeach()
add_custom_target(console80_manual ALL DEPENDS ${console80_man_pages})
install(FILES ${console80_man_pages} ${console80_man_links}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
