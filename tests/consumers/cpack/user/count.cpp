/*
 * Uses console80 only through the tally library; the output is "tally: 3".
 */
#include <tally.h>

int main() {
    ShowTally(3);
    return 0;
}
