// The register model of the demonstration programs: the eight general registers
// of the 32-bit architecture and their parts, the flags word, the program's data
// block, and the few instructions the demonstrations use. Also the one place
// where the machine a demonstration starts on is fixed: start registers, data
// address and the code address of every dump site.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include <console80/console.h>

// ------------------------------------------------------------ Flags word

inline constexpr std::uint32_t flag_CF = 0x0001;  // carry, bit 0
inline constexpr std::uint32_t flag_PF = 0x0004;  // parity, bit 2
inline constexpr std::uint32_t flag_AF = 0x0010;  // auxiliary carry, bit 4
inline constexpr std::uint32_t flag_ZF = 0x0040;  // zero, bit 6
inline constexpr std::uint32_t flag_SF = 0x0080;  // sign, bit 7
inline constexpr std::uint32_t flag_OF = 0x0800;  // overflow, bit 11
// The six status flags: the only bits of the flags word an instruction changes.
inline constexpr std::uint32_t status_flags =
    flag_CF | flag_PF | flag_AF | flag_ZF | flag_SF | flag_OF;

// ------------------------------------------------------ The start machine

// What the environment leaves in the registers when a demonstration starts.
struct StartState {
    std::uint32_t EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, EFL;
};

// Every demonstration starts as a 32-bit console process does at its entry
// point: EAX and EBP point into the stack, EBX at the process block, ECX, EDX,
// ESI and EDI at the entry point 0x00401000. The flags word holds only the
// always-set bit 1 and the interrupt enable (bit 9), so each status flag a
// dump shows as 1 was set by the program itself.
inline constexpr StartState start_state{
    .EAX = 0x0019FFCC,
    .EBX = 0x0032D000,
    .ECX = 0x00401000,
    .EDX = 0x00401000,
    .ESI = 0x00401000,
    .EDI = 0x00401000,
    .EBP = 0x0019FF80,
    .ESP = 0x0019FF74,  // no step of a demonstration moves it
    .EFL = 0x00000202,
};

// incdec starts with the carry set: INC and DEC keep CF, and a carry of 1 in
// both of its dumps shows that, where a carry of 0 could not tell keeping from
// clearing.
inline constexpr StartState carry_start_state{
    .EAX = start_state.EAX,
    .EBX = start_state.EBX,
    .ECX = start_state.ECX,
    .EDX = start_state.EDX,
    .ESI = start_state.ESI,
    .EDI = start_state.EDI,
    .EBP = start_state.EBP,
    .ESP = start_state.ESP,
    .EFL = start_state.EFL | flag_CF,
};

// Where every program's data block begins: the first page after the code,
// constant and import pages of an image based at 0x00400000.
inline constexpr std::uint32_t data_base = 0x00404000;

// The code address a dump site resumes at, the instruction after the call of
// the dump. Each program's code starts at 0x00401000 and the addresses follow
// from the usual encodings of its instructions (a register load of a constant
// 5 bytes, a call 5, MOV/ADD/SUB AL with a constant 2, INC/DEC AX 2, ...).
inline constexpr std::uint32_t carryflags_dump_1 = 0x00401007;   // after MOV AL (2), call
inline constexpr std::uint32_t carryflags_dump_2 = 0x0040100E;   // after ADD AL (2), call
inline constexpr std::uint32_t carryflags_dump_3 = 0x00401015;   // after SUB AL (2), call
inline constexpr std::uint32_t incdec_dump_1 = 0x0040100B;       // MOV AX (4), INC AX (2), call
inline constexpr std::uint32_t incdec_dump_2 = 0x00401012;       // after DEC AX (2), call
inline constexpr std::uint32_t expression_dump_1 = 0x0040101F;   // 26 bytes of code, call
inline constexpr std::uint32_t offsetloads_dump_1 = 0x0040101A;  // 21 bytes of code, call
inline constexpr std::uint32_t offsetloads_dump_2 = 0x0040102A;  // 11 more bytes, call
inline constexpr std::uint32_t arraysum_dump_1 = 0x0040101C;     // 23 bytes of code, call

// ---------------------------------------------------------------- Operands

class CpuState;

template <int Bits>
using Unsigned = std::conditional_t<Bits == 8, std::uint8_t,
                                    std::conditional_t<Bits == 16, std::uint16_t, std::uint32_t>>;

// A register or a part of one: Bits bits of a 32-bit register from bit shift on.
template <int Bits>
struct RegisterPart {
    std::uint32_t CpuState::*full;
    unsigned shift;
};

// Bits bits of the data block from a byte address on.
template <int Bits>
struct MemoryOperand {
    std::uint32_t address;
};

constexpr MemoryOperand<8> BytePtr(std::uint32_t address) { return {address}; }
constexpr MemoryOperand<16> WordPtr(std::uint32_t address) { return {address}; }
constexpr MemoryOperand<32> DwordPtr(std::uint32_t address) { return {address}; }

// ---------------------------------------------------------------- The model

class CpuState {
public:
    std::uint32_t EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP;
    std::uint32_t EFL;

    // The registers as start leaves them and a data block whose first byte
    // stands at data_base; the model reads and writes data in place.
    explicit CpuState(const StartState& start, std::span<std::uint8_t> data = {});

    template <int Bits>
    Unsigned<Bits> Get(RegisterPart<Bits> part) const {
        return static_cast<Unsigned<Bits>>(this->*part.full >> part.shift);
    }
    // Replaces the part's bits only; the rest of the register stays.
    template <int Bits>
    void Set(RegisterPart<Bits> part, Unsigned<Bits> value) {
        const std::uint32_t mask = std::uint32_t{Unsigned<Bits>(~0u)} << part.shift;
        std::uint32_t& full = this->*part.full;
        full = (full & ~mask) | (std::uint32_t{value} << part.shift);
    }

    // Little-endian and unaligned, like the machine; no flag changes. An
    // address outside the data block stops the program.
    std::uint8_t Read8(std::uint32_t address) const;
    std::uint16_t Read16(std::uint32_t address) const;
    std::uint32_t Read32(std::uint32_t address) const;
    void Write8(std::uint32_t address, std::uint8_t value);
    void Write16(std::uint32_t address, std::uint16_t value);
    void Write32(std::uint32_t address, std::uint32_t value);
    // The data block's bytes from address on, for a memory dump of the model.
    const std::uint8_t* BytesAt(std::uint32_t address) const;

    // MOV: no flag changes.
    template <int Bits>
    void Mov(RegisterPart<Bits> dst, Unsigned<Bits> src) {
        Set(dst, src);
    }
    template <int Bits>
    void Mov(RegisterPart<Bits> dst, RegisterPart<Bits> src) {
        Set(dst, Get(src));
    }
    template <int Bits>
    void Mov(RegisterPart<Bits> dst, MemoryOperand<Bits> src) {
        Set(dst, Load(src));
    }
    template <int Bits>
    void Mov(MemoryOperand<Bits> dst, RegisterPart<Bits> src) {
        Store(dst, Get(src));
    }

    template <int Bits>
    void Add(RegisterPart<Bits> dst, Unsigned<Bits> src) {
        Set(dst, static_cast<Unsigned<Bits>>(AddBits(Bits, Get(dst), src)));
    }
    template <int Bits>
    void Add(RegisterPart<Bits> dst, RegisterPart<Bits> src) {
        Add(dst, Get(src));
    }
    template <int Bits>
    void Add(RegisterPart<Bits> dst, MemoryOperand<Bits> src) {
        Add(dst, Load(src));
    }

    template <int Bits>
    void Sub(RegisterPart<Bits> dst, Unsigned<Bits> src) {
        Set(dst, static_cast<Unsigned<Bits>>(SubBits(Bits, Get(dst), src)));
    }
    template <int Bits>
    void Sub(RegisterPart<Bits> dst, RegisterPart<Bits> src) {
        Sub(dst, Get(src));
    }
    template <int Bits>
    void Sub(RegisterPart<Bits> dst, MemoryOperand<Bits> src) {
        Sub(dst, Load(src));
    }

    template <int Bits>
    void Inc(RegisterPart<Bits> dst) {
        Set(dst, static_cast<Unsigned<Bits>>(IncBits(Bits, Get(dst))));
    }
    template <int Bits>
    void Dec(RegisterPart<Bits> dst) {
        Set(dst, static_cast<Unsigned<Bits>>(DecBits(Bits, Get(dst))));
    }
    template <int Bits>
    void Neg(RegisterPart<Bits> dst) {
        Set(dst, static_cast<Unsigned<Bits>>(NegBits(Bits, Get(dst))));
    }

    // LOOP: counts ECX down without touching a flag; true while the body is to
    // run again.
    bool Loop();

    // What a register dump at the site resuming at code_address shows.
    RegisterSnapshot Snapshot(std::uint32_t code_address) const;

private:
    template <int Bits>
    Unsigned<Bits> Load(MemoryOperand<Bits> src) const {
        if constexpr (Bits == 8) {
            return Read8(src.address);
        } else if constexpr (Bits == 16) {
            return Read16(src.address);
        } else {
            return Read32(src.address);
        }
    }
    template <int Bits>
    void Store(MemoryOperand<Bits> dst, Unsigned<Bits> value) {
        if constexpr (Bits == 8) {
            Write8(dst.address, value);
        } else if constexpr (Bits == 16) {
            Write16(dst.address, value);
        } else {
            Write32(dst.address, value);
        }
    }

    // The arithmetic on bits-wide operands: each returns the result and sets
    // the status flags by its instruction's rules.
    std::uint32_t AddBits(int bits, std::uint32_t dst, std::uint32_t src);
    std::uint32_t SubBits(int bits, std::uint32_t dst, std::uint32_t src);
    std::uint32_t IncBits(int bits, std::uint32_t dst);
    std::uint32_t DecBits(int bits, std::uint32_t dst);
    std::uint32_t NegBits(int bits, std::uint32_t dst);
    void SetStatus(std::uint32_t changed, std::uint32_t values);

    std::uint8_t& ByteAt(std::uint32_t address) const;

    std::span<std::uint8_t> data_block;
};

// ------------------------------------------------ Registers by their names

inline constexpr RegisterPart<32> EAX{&CpuState::EAX, 0};
inline constexpr RegisterPart<32> EBX{&CpuState::EBX, 0};
inline constexpr RegisterPart<32> ECX{&CpuState::ECX, 0};
inline constexpr RegisterPart<32> EDX{&CpuState::EDX, 0};
inline constexpr RegisterPart<32> ESI{&CpuState::ESI, 0};
inline constexpr RegisterPart<32> EDI{&CpuState::EDI, 0};
inline constexpr RegisterPart<32> EBP{&CpuState::EBP, 0};
inline constexpr RegisterPart<32> ESP{&CpuState::ESP, 0};

inline constexpr RegisterPart<16> AX{&CpuState::EAX, 0};
inline constexpr RegisterPart<16> BX{&CpuState::EBX, 0};
inline constexpr RegisterPart<16> CX{&CpuState::ECX, 0};
inline constexpr RegisterPart<16> DX{&CpuState::EDX, 0};
inline constexpr RegisterPart<16> SI{&CpuState::ESI, 0};
inline constexpr RegisterPart<16> DI{&CpuState::EDI, 0};
inline constexpr RegisterPart<16> BP{&CpuState::EBP, 0};
inline constexpr RegisterPart<16> SP{&CpuState::ESP, 0};

inline constexpr RegisterPart<8> AL{&CpuState::EAX, 0};
inline constexpr RegisterPart<8> BL{&CpuState::EBX, 0};
inline constexpr RegisterPart<8> CL{&CpuState::ECX, 0};
inline constexpr RegisterPart<8> DL{&CpuState::EDX, 0};
inline constexpr RegisterPart<8> AH{&CpuState::EAX, 8};
inline constexpr RegisterPart<8> BH{&CpuState::EBX, 8};
inline constexpr RegisterPart<8> CH{&CpuState::ECX, 8};
inline constexpr RegisterPart<8> DH{&CpuState::EDX, 8};
