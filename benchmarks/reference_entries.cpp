// Reads lines at the prompt "> " until one is "q", each kept in the history,
// after the same row of text and with the same line break after each, as
// line_entries does with console80's editor: the same program once with
// Debian's libedit (REFERENCE_LIBEDIT) and once with GNU readline, for the
// editing benchmark's figures beside them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef REFERENCE_LIBEDIT
#include <editline/readline.h>
#else
#include <readline/history.h>
#include <readline/readline.h>
#endif

int main() {
    for (;;) {
        std::fputs(
            "The line editor's long entries, erased and recalled from the history, in turn.\n",
            stdout);
        std::fflush(stdout);
        char* line = readline("> ");
        std::fputs("\n", stdout);
        std::fflush(stdout);
        if (line == nullptr || std::strcmp(line, "q") == 0) {
            std::free(line);
            return 0;
        }
        if (*line != '\0') add_history(line);
        std::free(line);
    }
}
