// The dumps of the caller's stack and of its x87 and vector registers, and
// what every dump of the caller's own state keeps: the x87 stack and its
// control, status and tag words, MXCSR and the XMM registers, loaded from
// patterns before the call and compared after it (kept_float_fixture.S).
#if defined(__MINGW32__)
#define __USE_MINGW_ANSI_STDIO 1  // printf's %Le of the 80-bit long double
#endif
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

extern "C" {
extern unsigned char kept_float_before[512];
extern unsigned char kept_float_after[512];
extern void (*kept_float_routine)(void);
void RunKeptFloatCall(void);
}

namespace {

#if defined(__x86_64__)
constexpr int xmm_count = 16;
#else
constexpr int xmm_count = 8;
#endif

std::string Hex(std::uint64_t value, int digits) {
    char text[17];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// One 80-bit register: its sign and exponent, and its 64-bit mantissa.
struct Extended {
    std::uint16_t sign_exponent;
    std::uint64_t mantissa;
};

// The machine before the call, as FXSAVE lays it out.
struct FloatMachine {
    std::uint16_t control, status;
    std::uint8_t in_use;  // a bit a physical register
    std::uint32_t mxcsr;
    Extended st[8];
    unsigned char xmm[16][16];
};

void Store(const FloatMachine& m) {
    unsigned char* image = kept_float_before;
    std::memset(image, 0, 512);
    std::memcpy(image, &m.control, 2);
    std::memcpy(image + 2, &m.status, 2);
    image[4] = m.in_use;
    std::memcpy(image + 24, &m.mxcsr, 4);
    const std::uint32_t mxcsr_mask = 0xFFFF;
    std::memcpy(image + 28, &mxcsr_mask, 4);
    for (int i = 0; i < 8; ++i) {
        std::memcpy(image + 32 + 16 * i, &m.st[i].mantissa, 8);
        std::memcpy(image + 40 + 16 * i, &m.st[i].sign_exponent, 2);
    }
    std::memcpy(image + 160, m.xmm, 16 * xmm_count);
}

unsigned Top(const FloatMachine& m) { return (m.status >> 11) & 7u; }
bool Empty(const FloatMachine& m, int i) { return (m.in_use >> ((i + Top(m)) & 7u) & 1u) == 0; }

// The tag word by the architecture's rule: 0 valid, 1 zero, 2 special, 3 empty.
std::uint16_t TagWord(const FloatMachine& m) {
    unsigned tags = 0;
    for (int i = 0; i < 8; ++i) {
        const Extended& x = m.st[i];
        const unsigned exponent = x.sign_exponent & 0x7FFFu;
        unsigned tag = 0;
        if (Empty(m, i)) {
            tag = 3;
        } else if (exponent == 0 && x.mantissa == 0) {
            tag = 1;
        } else if (exponent == 0 || exponent == 0x7FFF || (x.mantissa >> 63) == 0) {
            tag = 2;
        }
        tags |= tag << (2 * ((i + Top(m)) & 7u));
    }
    return static_cast<std::uint16_t>(tags);
}

std::string Padded(std::string text) { return text + std::string(27 - text.size(), ' '); }

// The number as the C library prints it with 19 significant digits, in the
// dump's shape: "+1.000000000000000000E+0000".
std::string Number(const Extended& x) {
    const bool negative = (x.sign_exponent & 0x8000u) != 0;
    const unsigned exponent = x.sign_exponent & 0x7FFFu;
    const bool integer_bit = (x.mantissa >> 63) != 0;
    const std::string sign = negative ? "-" : "+";
    if (exponent == 0x7FFF || (exponent != 0 && !integer_bit)) {
        if (!integer_bit) {
            return Padded("unsupported");
        }
        const std::uint64_t fraction = x.mantissa << 1 >> 1;
        if (fraction == 0) {
            return Padded(sign + "infinity");
        }
        return Padded(sign + ((fraction >> 62) != 0 ? "QNaN" : "SNaN"));
    }
    long double value;
    unsigned char bytes[sizeof value] = {};
    std::memcpy(bytes, &x.mantissa, 8);
    std::memcpy(bytes + 8, &x.sign_exponent, 2);
    std::memcpy(&value, bytes, sizeof value);
    if (exponent == 0 && x.mantissa != 0) {
        // A denormal or pseudo-denormal is worth what its bits say: m * 2^-16445.
        value = std::ldexp(static_cast<long double>(x.mantissa), -16445);
        value = negative ? -value : value;
    }
    char printed[64];
    std::snprintf(printed, sizeof printed, "%+.18Le", value);
    // "+d.dddddddddddddddddde+XX": the exponent to four digits, 'E'.
    std::string text(printed);
    const std::size_t e = text.find('e');
    const int power = std::stoi(text.substr(e + 1));
    char exponent_text[16];
    std::snprintf(exponent_text, sizeof exponent_text, "%c%04d", power < 0 ? '-' : '+',
                  power < 0 ? -power : power);
    return text.substr(0, e) + "E" + exponent_text;
}

std::string ExpectedDump(const FloatMachine& m) {
    std::string dump = "\r\n";
    for (int i = 0; i < 8; ++i) {
        const Extended& x = m.st[i];
        dump += "  ST" + std::to_string(i) + "=" + (Empty(m, i) ? Padded("empty") : Number(x)) +
                "  (" + Hex(x.sign_exponent, 4) + " " + Hex(x.mantissa, 16) + ")\r\n";
    }
    dump += "  FCW=" + Hex(m.control, 4) + "  FSW=" + Hex(m.status, 4) +
            "  FTW=" + Hex(TagWord(m), 4) + "  TOP=" + std::to_string(Top(m)) +
            "  MXCSR=" + Hex(m.mxcsr, 8) + "\r\n";
    for (int i = 0; i < xmm_count; ++i) {
        std::string label = "XMM" + std::to_string(i) + "=";
        dump += std::string(8 - label.size(), ' ') + label;
        for (int lane = 3; lane >= 0; --lane) {
            std::uint32_t value;
            std::memcpy(&value, m.xmm[i] + 4 * lane, 4);
            dump += Hex(value, 8) + (lane > 0 ? " " : "");
        }
        dump += "\r\n";
    }
    return dump + "\r\n";
}

// Every register of the state the dumps keep, compared byte for byte:
// control, status and tag, MXCSR, ST0 to ST7, the XMM registers.
void ExpectStateKept() {
    const auto same = [](int from, int count, const char* what) {
        EXPECT_EQ(std::memcmp(kept_float_before + from, kept_float_after + from, count), 0) << what;
    };
    same(0, 5, "the control, status and tag words");
    same(24, 4, "MXCSR");
    for (int i = 0; i < 8; ++i) {
        same(32 + 16 * i, 10, ("ST" + std::to_string(i)).c_str());
    }
    for (int i = 0; i < xmm_count; ++i) {
        same(160 + 16 * i, 16, ("XMM" + std::to_string(i)).c_str());
    }
}

// Special encodings, each in some register of the machines below.
const Extended specials[] = {
    {0x3FFF, 0x8000000000000000},  // +1
    {0xBFFF, 0xC000000000000000},  // -1.5
    {0x0000, 0x0000000000000000},  // +0
    {0x8000, 0x0000000000000000},  // -0
    {0x4000, 0xC90FDAA22168C235},  // pi
    {0x0000, 0x0000000000000001},  // the smallest denormal
    {0x0000, 0x8000000000000000},  // a pseudo-denormal
    {0x7FFE, 0xFFFFFFFFFFFFFFFF},  // the largest number
    {0x0001, 0x8000000000000000},  // the smallest normal
    {0x7FFF, 0x8000000000000000},  // +infinity
    {0xFFFF, 0x8000000000000000},  // -infinity
    {0xFFFF, 0xC000000000000000},  // the indefinite QNaN
    {0x7FFF, 0x8000000000000001},  // an SNaN
    {0x3FFF, 0x4000000000000000},  // an unnormal
    {0x7FFF, 0x4000000000000000},  // a pseudo-NaN
    {0x4002, 0xA000000000000000},  // 10
    {0x3FFB, 0xCCCCCCCCCCCCCCCD},  // 0.1, rounded
    {0x403E, 0xFFFFFFFFFFFFFFFF},  // 2^64 - 1
};

std::vector<FloatMachine> Machines() {
    std::vector<FloatMachine> machines;
    std::mt19937_64 random(80);
    for (int n = 0; n < 24; ++n) {
        FloatMachine m{};
        m.control = static_cast<std::uint16_t>(
            0x007F | (random() & 0x0F00));  // masked; any precision, rounding
        m.status = static_cast<std::uint16_t>((random() & 0x4700) | (random() % 8) << 11 |
                                              (random() & 0x3F));
        m.in_use = static_cast<std::uint8_t>(n == 0 ? 0 : n == 1 ? 0xFF : random());
        m.mxcsr = static_cast<std::uint32_t>(0x1F80 | (random() & 0x3F) | (random() & 0xE000));
        for (int i = 0; i < 8; ++i) {
            if ((n + i) % 3 == 0) {
                m.st[i] = specials[(n * 8 + i) % (sizeof specials / sizeof specials[0])];
            } else {
                // A normal number of any size: the integer bit set.
                m.st[i] = {static_cast<std::uint16_t>(random()), random() | 0x8000000000000000};
                if ((m.st[i].sign_exponent & 0x7FFF) == 0x7FFF ||
                    (m.st[i].sign_exponent & 0x7FFF) == 0) {
                    m.st[i].sign_exponent ^= 0x0001;
                }
            }
        }
        for (auto& lanes : m.xmm) {
            for (auto& byte : lanes) {
                byte = static_cast<unsigned char>(random());
            }
        }
        machines.push_back(m);
    }
    return machines;
}

TEST(ShowCallerFloatRegistersTest, ShowsTheX87StackItsWordsMxcsrAndTheXmmRegisters) {
    for (const FloatMachine& m : Machines()) {
        Store(m);
        fake::Reset();
        kept_float_routine = ShowCallerFloatRegisters;
        RunKeptFloatCall();
        EXPECT_EQ(fake::Output(), ExpectedDump(m));
        ExpectStateKept();
    }
}

TEST(ShowCallerFloatRegistersTest, EveryLineFitsEightyColumns) {
    Store(Machines()[1]);
    fake::Reset();
    kept_float_routine = ShowCallerFloatRegisters;
    RunKeptFloatCall();
    const std::string dump = fake::Output();
    EXPECT_EQ(dump.size(), xmm_count == 16 ? 1259u : 899u);
    std::size_t start = 0, end;
    while ((end = dump.find("\r\n", start)) != std::string::npos) {
        EXPECT_LE(end - start, 58u);
        start = end + 2;
    }
}

void CallStackDump() { ShowCallerStack(3); }
#if defined(__x86_64__)
void CallStackDump64() { ShowCallerStack64(3); }
#endif

// Every dump of the caller's state keeps the x87 and vector state.
TEST(CallerDumpsTest, KeepTheX87AndVectorState) {
    std::vector<std::pair<const char*, void (*)(void)>> dumps = {
        {"ShowCallerRegisters", ShowCallerRegisters},
        {"ShowCallerFloatRegisters", ShowCallerFloatRegisters},
        {"ShowCallerStack", CallStackDump},
#if defined(__x86_64__)
        {"ShowCallerRegisters64", ShowCallerRegisters64},
        {"ShowCallerStack64", CallStackDump64},
#endif
    };
    for (const auto& [name, dump] : dumps) {
        for (const FloatMachine& m : Machines()) {
            SCOPED_TRACE(name);
            Store(m);
            fake::Reset();
            kept_float_routine = dump;
            RunKeptFloatCall();
            ExpectStateKept();
        }
    }
}

// From C, the count of slots from the caller's stack; a slot a line, the
// addresses one slot apart.
TEST(ShowCallerStackTest, FromCShowsCountSlotsOneALine) {
    fake::Reset();
    ShowCallerStack(0);
    EXPECT_EQ(fake::Output(), "\r\n\r\n");
    fake::Reset();
    ShowCallerStack(5);
    const std::string dump = fake::Output();
    ASSERT_EQ(dump.size(), 2 + 5 * 31u + 2) << dump;
    for (int i = 0; i < 5; ++i) {
        const std::string line = dump.substr(2 + 31 * i, 31);
        EXPECT_EQ(line.substr(10, 6), "  ESP+") << line;
        EXPECT_EQ(line.substr(16, 4), Hex(4 * i, 4)) << line;
        if (i > 0) {
            const std::string before = dump.substr(2 + 31 * (i - 1), 31);
            EXPECT_EQ(std::stoul(line.substr(2, 8), nullptr, 16) -
                          std::stoul(before.substr(2, 8), nullptr, 16),
                      4u);
        }
    }
}

}  // namespace
