// The register dump: three lines of the ten snapshot values and four flag
// digits, 174 bytes whatever the values.
#include <cstdint>

#include <console80/console.h>

namespace {

void PutValue(const char* label, std::uint32_t value) {
    PutText(label);
    PutHex32(value);
}

void PutFlag(const char* label, std::uint32_t flags, unsigned bit) {
    PutText(label);
    PutText(((flags >> bit) & 1u) != 0 ? "1" : "0");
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
    // Shown in this order, not in the order of their bits 0, 7, 6 and 11.
    PutFlag("  CF=", snapshot.EFL, 0);
    PutFlag("  SF=", snapshot.EFL, 7);
    PutFlag("  ZF=", snapshot.EFL, 6);
    PutFlag("  OF=", snapshot.EFL, 11);
    PutText("\r\n");
    PutText("\r\n");
}
