// Asks for two integers at fixed places on a cleared screen and prints their sum.
#include "platform/platform.h"
#include "programs/interactive/sum_conversation.h"

int main() {
    ClearScreen();
    sum_conversation::AskForTwoAndShowTheirSum();
    console80::platform::ExitProcess(0);
}
