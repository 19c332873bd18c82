// A program named console, with a platform/platform.h of its own, on console80.
#include <console80/console.h>
#include "platform/platform.h"

int main() {
    PutText("console, on ");
    PutText(platform::Name());
    PutText(", with console80 beside it");
    PutNewline();
    return 0;
}
