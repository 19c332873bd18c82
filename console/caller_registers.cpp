// The register dumps of the caller's own registers: the assembly entries
// (caller_registers_i386.S, caller_registers_x86_64.S) save every register and
// the flags word on the stack, in the order of the records below, and hand
// that record to one of these routines on an aligned stack.
#include <cstdint>
#include <cstring>

#include <console80/console.h>
#include "console/flags_line.h"

using console80::internal::PutFlagsLineEnd;

namespace console80 {

// What the x86-64 entries save, lowest address first: the sixteen general
// registers (RSP as the caller held it before the call), the address the
// caller resumes at and the flags word.
struct SavedRegisters64 {
    std::uint64_t RAX, RBX, RCX, RDX, RSI, RDI, RBP, RSP;
    std::uint64_t R8, R9, R10, R11, R12, R13, R14, R15;
    std::uint64_t RIP, RFL;
};

// The i386 entry saves a RegisterSnapshot itself.
void ShowSavedRegisters(const void* saved);
// The x86-64 entries save a SavedRegisters64.
void ShowSavedRegisters64(const void* saved);
void ShowSavedRegistersLow(const void* saved);

}  // namespace console80

namespace {

using console80::SavedRegisters64;

// The record lies where the caller's stack pointer put it, at any alignment:
// it is read byte by byte.
template <typename Record>
Record Copied(const void* saved) {
    Record record;
    std::memcpy(&record, saved, sizeof record);
    return record;
}

void PutValue64(const char* label, std::uint64_t value) {
    PutText(label);
    PutHex32(static_cast<std::uint32_t>(value >> 32));
    PutHex32(static_cast<std::uint32_t>(value));
}

// Three values of 22 characters a line, so that a line fits 80 columns.
void PutLine64(const char* labels[3], const std::uint64_t values[3]) {
    for (int i = 0; i < 3; ++i) {
        PutValue64(labels[i], values[i]);
    }
    PutText("\r\n");
}

}  // namespace

void console80::ShowSavedRegisters(const void* saved) {
    ShowRegisters(Copied<RegisterSnapshot>(saved));
}

// On x86-64 the 32-bit dump shows the low halves: EAX of RAX, ESP of RSP, EIP
// of RIP, EFL of RFLAGS (whose upper half the processor keeps zero).
void console80::ShowSavedRegistersLow(const void* saved) {
    const auto r = Copied<SavedRegisters64>(saved);
    const auto low = [](std::uint64_t value) { return static_cast<std::uint32_t>(value); };
    ShowRegisters({low(r.RAX), low(r.RBX), low(r.RCX), low(r.RDX), low(r.RSI), low(r.RDI),
                   low(r.RBP), low(r.RSP), low(r.RIP), low(r.RFL)});
}

void console80::ShowSavedRegisters64(const void* saved) {
    const auto r = Copied<SavedRegisters64>(saved);
    PutText("\r\n");
    const char* line_1[3] = {"  RAX=", "  RBX=", "  RCX="};
    const char* line_2[3] = {"  RDX=", "  RSI=", "  RDI="};
    const char* line_3[3] = {"  RBP=", "   R8=", "   R9="};
    const char* line_4[3] = {"  R10=", "  R11=", "  R12="};
    const char* line_5[3] = {"  R13=", "  R14=", "  R15="};
    const std::uint64_t values_1[3] = {r.RAX, r.RBX, r.RCX};
    const std::uint64_t values_2[3] = {r.RDX, r.RSI, r.RDI};
    const std::uint64_t values_3[3] = {r.RBP, r.R8, r.R9};
    const std::uint64_t values_4[3] = {r.R10, r.R11, r.R12};
    const std::uint64_t values_5[3] = {r.R13, r.R14, r.R15};
    PutLine64(line_1, values_1);
    PutLine64(line_2, values_2);
    PutLine64(line_3, values_3);
    PutLine64(line_4, values_4);
    PutLine64(line_5, values_5);
    PutValue64("  RSP=", r.RSP);
    PutValue64("  RIP=", r.RIP);
    PutText("\r\n");
    PutValue64("  RFL=", r.RFL);
    // The flags it shows are all in the low half.
    PutFlagsLineEnd(static_cast<std::uint32_t>(r.RFL));
    PutText("\r\n");
}
