// Reads lines at a prompt until one is "q": the long entries of the bytes
// benchmark (terminal_bytes editing), which no program of the fourteen reads
// whole. What a line longer than a read leaves is read by the reads after it.
// Before each prompt, a row of text: the screen above an entry holds what a
// program wrote, as it does in use, not blank rows that a clear of the whole
// screen would give back for a few bytes.
#include <cstring>

#include <console80/console.h>
#include "platform/platform.h"

int main() {
    static char line[129];
    do {
        PutText("The line editor's long entries, erased and recalled from the history, in turn.");
        PutNewline();
        PutText("> ");
        ReadString(line, 128);
        PutNewline();
    } while (std::strcmp(line, "q") != 0);
    console80::platform::ExitProcess(0);
}
