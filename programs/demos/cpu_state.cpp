// The instruction rules of the register model, at 8, 16 and 32 bits.
#include "cpu_state.h"

#include <bit>

namespace {

// All bits of a bits-wide operand, and its sign bit.
constexpr std::uint32_t WidthMask(int bits) { return 0xFFFFFFFFu >> (32 - bits); }
constexpr std::uint32_t SignBit(int bits) { return 1u << (bits - 1); }

// The three flags every arithmetic instruction takes from its result.
std::uint32_t ResultFlags(int bits, std::uint32_t result) {
    std::uint32_t flags = 0;
    // ZF: all bits of the result are 0.
    if ((result & WidthMask(bits)) == 0) {
        flags |= flag_ZF;
    }
    // SF: the result's sign bit.
    if ((result & SignBit(bits)) != 0) {
        flags |= flag_SF;
    }
    // PF: an even number of 1 bits in the low byte, whatever the width.
    if (std::popcount(result & 0xFFu) % 2 == 0) {
        flags |= flag_PF;
    }
    return flags;
}

// AF: the carry or borrow out of bit 3, which shows as bit 4 of the sum of
// the operands without carries.
std::uint32_t AuxiliaryFlag(std::uint32_t dst, std::uint32_t src, std::uint32_t result) {
    return ((dst ^ src ^ result) & 0x10u) != 0 ? flag_AF : 0;
}

std::uint32_t AddFlags(int bits, std::uint32_t dst, std::uint32_t src, std::uint32_t result) {
    std::uint32_t flags = ResultFlags(bits, result) | AuxiliaryFlag(dst, src, result);
    // CF: the unsigned sum needs more than bits bits.
    if (std::uint64_t{dst} + src > WidthMask(bits)) {
        flags |= flag_CF;
    }
    // OF: both operands have one sign and the result has the other.
    if ((~(dst ^ src) & (dst ^ result) & SignBit(bits)) != 0) {
        flags |= flag_OF;
    }
    return flags;
}

std::uint32_t SubFlags(int bits, std::uint32_t dst, std::uint32_t src, std::uint32_t result) {
    std::uint32_t flags = ResultFlags(bits, result) | AuxiliaryFlag(dst, src, result);
    // CF: a borrow, dst below src as unsigned numbers.
    if (dst < src) {
        flags |= flag_CF;
    }
    // OF: the operands' signs differ and the result's sign is not dst's.
    if (((dst ^ src) & (dst ^ result) & SignBit(bits)) != 0) {
        flags |= flag_OF;
    }
    return flags;
}

}  // namespace

CpuState::CpuState(const StartState& start, std::span<std::uint8_t> data)
    : EAX(start.EAX),
      EBX(start.EBX),
      ECX(start.ECX),
      EDX(start.EDX),
      ESI(start.ESI),
      EDI(start.EDI),
      EBP(start.EBP),
      ESP(start.ESP),
      EFL(start.EFL),
      data_block(data) {}

std::uint8_t& CpuState::ByteAt(std::uint32_t address) const {
    // Unsigned wrap makes an address below data_base as far out as one past
    // the end.
    const std::uint32_t offset = address - data_base;
    if (offset >= data_block.size()) {
        // A demonstration that leaves its data block is wrong; stop it rather
        // than read or write storage that is not the program's data.
        __builtin_trap();
    }
    return data_block[offset];
}

std::uint8_t CpuState::Read8(std::uint32_t address) const { return ByteAt(address); }

std::uint16_t CpuState::Read16(std::uint32_t address) const {
    return static_cast<std::uint16_t>(Read8(address) | Read8(address + 1) << 8);
}

std::uint32_t CpuState::Read32(std::uint32_t address) const {
    return Read16(address) | std::uint32_t{Read16(address + 2)} << 16;
}

void CpuState::Write8(std::uint32_t address, std::uint8_t value) { ByteAt(address) = value; }

void CpuState::Write16(std::uint32_t address, std::uint16_t value) {
    Write8(address, static_cast<std::uint8_t>(value));
    Write8(address + 1, static_cast<std::uint8_t>(value >> 8));
}

void CpuState::Write32(std::uint32_t address, std::uint32_t value) {
    Write16(address, static_cast<std::uint16_t>(value));
    Write16(address + 2, static_cast<std::uint16_t>(value >> 16));
}

const std::uint8_t* CpuState::BytesAt(std::uint32_t address) const { return &ByteAt(address); }

void CpuState::SetStatus(std::uint32_t changed, std::uint32_t values) {
    EFL = (EFL & ~changed) | (values & changed);
}

std::uint32_t CpuState::AddBits(int bits, std::uint32_t dst, std::uint32_t src) {
    const std::uint32_t result = (dst + src) & WidthMask(bits);
    SetStatus(status_flags, AddFlags(bits, dst, src, result));
    return result;
}

std::uint32_t CpuState::SubBits(int bits, std::uint32_t dst, std::uint32_t src) {
    const std::uint32_t result = (dst - src) & WidthMask(bits);
    SetStatus(status_flags, SubFlags(bits, dst, src, result));
    return result;
}

// INC and DEC are ADD and SUB of 1 that leave CF as it was.
std::uint32_t CpuState::IncBits(int bits, std::uint32_t dst) {
    const std::uint32_t result = (dst + 1) & WidthMask(bits);
    SetStatus(status_flags & ~flag_CF, AddFlags(bits, dst, 1, result));
    return result;
}

std::uint32_t CpuState::DecBits(int bits, std::uint32_t dst) {
    const std::uint32_t result = (dst - 1) & WidthMask(bits);
    SetStatus(status_flags & ~flag_CF, SubFlags(bits, dst, 1, result));
    return result;
}

// NEG is SUB 0, dst: CF is set for every dst but 0, OF only for the most
// negative number, whose negation is itself.
std::uint32_t CpuState::NegBits(int bits, std::uint32_t dst) {
    const std::uint32_t result = (0u - dst) & WidthMask(bits);
    SetStatus(status_flags, SubFlags(bits, 0, dst, result));
    return result;
}

bool CpuState::Loop() {
    --ECX;
    return ECX != 0;
}

RegisterSnapshot CpuState::Snapshot(std::uint32_t code_address) const {
    return {EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, code_address, EFL};
}
