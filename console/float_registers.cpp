// The dump of the caller's x87 and vector registers: the assembly entries
// (caller_registers_i386.S, caller_registers_x86_64.S) save them with XSAVE or
// FXSAVE, whose first 512 bytes this routine reads, or (an i386 without
// FXSAVE) with FNSAVE, whose 108 bytes it reads instead.
#include <cstdint>
#include <cstring>

#include <console80/console.h>
#include "console/extended_decimal.h"

namespace console80 {

void ShowSavedFloatRegisters(const void* area, std::uint32_t how);

}  // namespace console80

namespace {

using console80::internal::extended_text_length;

#if defined(__x86_64__)
constexpr int xmm_count = 16;
#else
constexpr int xmm_count = 8;
#endif

// What the dump shows, in one shape whichever instruction saved it.
struct FloatState {
    std::uint16_t control, status, tags;  // tags: the full tag word
    std::uint32_t mxcsr;
    unsigned char st[8][10];  // ST0 to ST7, in stack order
    unsigned char xmm[16][16];
    bool has_xmm;
};
FloatState state;

std::uint16_t Word16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The tag of a register in use, by its contents, as FSTENV gives it: 0
// valid, 1 zero, 2 special (infinity, NaN, denormal, unsupported).
unsigned TagOf(const unsigned char bits[10]) {
    const unsigned exponent = (bits[9] & 0x7Fu) << 8 | bits[8];
    bool mantissa_zero = true;
    for (int i = 0; i < 8; ++i) {
        mantissa_zero = mantissa_zero && bits[i] == 0;
    }
    if (exponent == 0) {
        return mantissa_zero ? 1 : 2;
    }
    if (exponent == 0x7FFF || (bits[7] & 0x80u) == 0) {
        return 2;
    }
    return 0;
}

// FXSAVE keeps one bit a physical register (1 in use); the tag word two.
void FromFxsave(const unsigned char* area) {
    state.control = Word16(area);
    state.status = Word16(area + 2);
    const unsigned top = (state.status >> 11) & 7u;
    std::memcpy(&state.mxcsr, area + 24, sizeof state.mxcsr);
    for (int i = 0; i < 8; ++i) {
        std::memcpy(state.st[i], area + 32 + 16 * i, 10);
    }
    unsigned tags = 0;
    for (unsigned physical = 0; physical < 8; ++physical) {
        const unsigned in_stack = (physical - top) & 7u;
        const unsigned tag = (area[4] >> physical & 1u) != 0 ? TagOf(state.st[in_stack]) : 3u;
        tags |= tag << (2 * physical);
    }
    state.tags = static_cast<std::uint16_t>(tags);
    std::memcpy(state.xmm, area + 160, 16 * xmm_count);
    state.has_xmm = true;
}

void FromFnsave(const unsigned char* area) {
    state.control = Word16(area);
    state.status = Word16(area + 4);
    state.tags = Word16(area + 8);
    state.mxcsr = 0;
    for (int i = 0; i < 8; ++i) {
        std::memcpy(state.st[i], area + 28 + 10 * i, 10);
    }
    state.has_xmm = false;
}

// The line under construction, written with one PutText.
char line[80 + 1];
std::size_t length;

void Add(const char* text) {
    const std::size_t more = std::strlen(text);
    std::memcpy(line + length, text, more);
    length += more;
}
void AddHex(std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        line[length++] = HexDigitChar(static_cast<std::uint32_t>(value >> (4 * i) & 0xF));
    }
}
void EndLine() {
    Add("\r\n");
    line[length] = '\0';
    PutText(line);
    length = 0;
}

void AddStackRegister(int i) {
    const unsigned char* bits = state.st[i];
    const unsigned top = (state.status >> 11) & 7u;
    const unsigned physical = (static_cast<unsigned>(i) + top) & 7u;
    const bool empty = (static_cast<unsigned>(state.tags) >> (2 * physical) & 3u) == 3u;
    char label[] = "  ST0=";
    label[4] = static_cast<char>('0' + i);
    Add(label);
    char number[extended_text_length + 1];
    if (empty) {
        std::memcpy(number, "empty", 5);
        std::memset(number + 5, ' ', extended_text_length - 5);
        number[extended_text_length] = '\0';
    } else {
        console80::internal::FormatExtended(bits, number);
    }
    Add(number);
    Add("  (");
    AddHex(static_cast<std::uint64_t>(bits[9] << 8 | bits[8]), 4);
    Add(" ");
    std::uint64_t mantissa = 0;
    for (int k = 7; k >= 0; --k) {
        mantissa = mantissa << 8 | bits[k];
    }
    AddHex(mantissa, 16);
    Add(")");
    EndLine();
}

void AddVectorRegister(int i) {
    char label[] = "   XMM0=";
    if (i >= 10) {
        std::memcpy(label, "  XMM1", 6);
        label[6] = static_cast<char>('0' + i - 10);
    } else {
        label[6] = static_cast<char>('0' + i);
    }
    Add(label);
    // Lane 3 first: the 128-bit value read from its high end.
    for (int lane = 3; lane >= 0; --lane) {
        std::uint32_t value;
        std::memcpy(&value, state.xmm[i] + 4 * lane, sizeof value);
        AddHex(value, 8);
        if (lane > 0) {
            Add(" ");
        }
    }
    EndLine();
}

}  // namespace

void console80::ShowSavedFloatRegisters(const void* area, std::uint32_t how) {
    const auto* bytes = static_cast<const unsigned char*>(area);
    if (how == 0) {
        FromFnsave(bytes);
    } else {
        FromFxsave(bytes);
    }
    PutText("\r\n");
    for (int i = 0; i < 8; ++i) {
        AddStackRegister(i);
    }
    Add("  FCW=");
    AddHex(state.control, 4);
    Add("  FSW=");
    AddHex(state.status, 4);
    Add("  FTW=");
    AddHex(state.tags, 4);
    Add("  TOP=");
    AddHex((state.status >> 11) & 7u, 1);
    Add("  MXCSR=");
    AddHex(state.mxcsr, 8);
    EndLine();
    if (state.has_xmm) {
        for (int i = 0; i < xmm_count; ++i) {
            AddVectorRegister(i);
        }
    }
    PutText("\r\n");
}
