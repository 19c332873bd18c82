/* The header's version, as a program sees it at compile time: the three
   parts, then the one number. C and C++ alike. */
#include <stdio.h>

#include <console80/console.h>

#if CONSOLE80_VERSION < 20100
#error "CONSOLE80_VERSION is below 2.1.0, the first release to have it"
#endif

int main(void) {
    printf("%d.%d.%d %d\n", CONSOLE80_VERSION_MAJOR, CONSOLE80_VERSION_MINOR,
           CONSOLE80_VERSION_PATCH, CONSOLE80_VERSION);
    return 0;
}
