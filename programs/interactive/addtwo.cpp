// Asks for two integers at fixed places on a cleared screen and prints their sum.
#include <console80/console.h>
#include "sum_conversation.h"

int main() {
    ClearScreen();
    sum_conversation::AskForTwoAndShowTheirSum();
    return 0;
}
