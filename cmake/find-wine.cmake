# Wine's loader for 64-bit Windows programs. Debian keeps wine64 in Wine's own
# folder, off PATH; the `wine` on PATH is a wrapper that costs a shell and a
# search on every run.
find_program(CONSOLE_WINE NAMES wine64 wine HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
