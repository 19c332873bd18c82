// The register dump: three lines of the ten snapshot values and four flag
// digits, 174 bytes whatever the values.
#include <cstdint>

#include <console80/console.h>
#include "console/flags_line.h"

using console80::internal::PutFlagsLineEnd;

namespace {

void PutValue(const char* label, std::uint32_t value) {
    PutText(label);
    PutHex32(value);
}

}  // namespace

void ShowRegisters(RegisterSnapshot snapshot) {
    PutText("\r\n");
    PutValue("  EAX=", snapshot.EAX);
    PutValue("  EBX=", snapshot.EBX);
    PutValue("  ECX=", snapshot.ECX);
    PutValue("  EDX=", snapshot.EDX);
    PutText("\r\n");
    PutValue("  ESI=", snapshot.ESI);
    PutValue("  EDI=", snapshot.EDI);
    PutValue("  EBP=", snapshot.EBP);
    PutValue("  ESP=", snapshot.ESP);
    PutText("\r\n");
    PutValue("  EIP=", snapshot.EIP);
    PutValue("  EFL=", snapshot.EFL);
    PutFlagsLineEnd(snapshot.EFL);
    PutText("\r\n");
}
