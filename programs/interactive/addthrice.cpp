// Asks for two integers and prints their sum three times, each time on a
// cleared screen and followed by a pause until Enter.
#include <console80/console.h>
#include "sum_conversation.h"

namespace {

constexpr int pass_count = 3;

void RunPass() {
    ClearScreen();
    sum_conversation::AskForTwoAndShowTheirSum();
    WaitForEnter();
}

}  // namespace

int main() {
    for (int pass = 0; pass < pass_count; ++pass) {
        RunPass();
    }
    return 0;
}
