# Wine's loader for 64-bit Windows programs, and the command that runs one for
# a test. Debian keeps wine64 in Wine's own folder, off PATH; the `wine` on
# PATH is a wrapper that costs a shell and a search on every run. The crash
# debugger stays off, since it can end a crashed program with status 0, so a
# crashing test could pass; Wine's own diagnostics stay off standard error.
find_program(CONSOLE_WINE NAMES wine64 wine HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(CONSOLE_WINE)
  set(CONSOLE_WINE_COMMAND env WINEDEBUG=-all
    WINEDLLOVERRIDES=winedbg.exe,winemenubuilder.exe,mscoree,mshtml=d ${CONSOLE_WINE})
endif()
