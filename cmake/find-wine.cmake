# Wine's loader for the Windows programs of one width, and the command that
# runs one for a test: wine64 for 64-bit programs, and for 32-bit ones
# (wine_bits 32) Wine's 32-bit loader, wine, of Debian's wine32:i386. Debian
# keeps both in Wine's own folder, off PATH; the `wine` on PATH is a wrapper
# that costs a shell and a search on every run. The crash debugger stays off,
# since it can end a crashed program with status 0, so a crashing test could
# pass; Wine's own diagnostics stay off standard error. The test programs
# themselves run through tests/support/run-under-wine
# (CONSOLE80_WINE_TEST_COMMAND), which tells Wine's own failures from theirs:
# for them Wine also reports its errors in laying out a new process's memory,
# which otherwise end the process at its start without a word.
if(wine_bits EQUAL 32)
  find_program(CONSOLE80_WINE32 NAMES wine HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  set(wine_loader ${CONSOLE80_WINE32})
else()
  find_program(CONSOLE80_WINE NAMES wine64 wine HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  set(wine_loader ${CONSOLE80_WINE})
endif()
if(wine_loader)
  set(wine_dlls WINEDLLOVERRIDES=winedbg.exe,winemenubuilder.exe,mscoree,mshtml=d)
  set(CONSOLE80_WINE_COMMAND env WINEDEBUG=-all ${wine_dlls} ${wine_loader})
  set(CONSOLE80_WINE_TEST_COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tests/support/run-under-wine
    env WINEDEBUG=-all,err+virtual ${wine_dlls} ${wine_loader})
endif()
