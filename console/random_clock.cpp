// The pseudo-random generator and the two readings of the wall clock. Nothing
// here touches the console.
#include <cstdint>

#include <console80/console.h>
#include "platform/platform.h"

namespace {

// Never seeded by the programs, so every run draws the same sequence.
std::uint32_t rand_state = 1;

// Scratch for every clock reading; no result is kept in it.
console80::platform::SYSTEMTIME clock_record;

constexpr std::uint32_t rand_multiplier = 214013;  // 0x343FD
constexpr std::uint32_t rand_increment = 2531011;  // 0x269EC3

constexpr std::uint32_t RotateRight8(std::uint32_t value) { return (value >> 8) | (value << 24); }

}  // namespace

std::uint32_t RandNext() {
    // Unsigned arithmetic wraps, which is the modulo 2^32 the generator needs.
    rand_state = rand_state * rand_multiplier + rand_increment;
    return RotateRight8(rand_state);
}

std::uint32_t RandBelow(std::uint32_t n) {
    const std::uint32_t drawn = RandNext();
    // A remainder by zero would trap; the draw is still made so that the
    // sequence stays in step with the number of calls.
    return n == 0 ? 0 : drawn % n;
}

void RandSeedFromClock() {
    console80::platform::GetSystemTime(&clock_record);
    rand_state = clock_record.wMilliseconds;
}

std::uint32_t MsSinceMidnight() {
    console80::platform::GetLocalTime(&clock_record);
    const std::uint32_t seconds =
        clock_record.wHour * 3600u + clock_record.wMinute * 60u + clock_record.wSecond;
    return seconds * 1000u + clock_record.wMilliseconds;
}

void LocalTimeTicks(std::uint64_t* target) {
    console80::platform::GetLocalTime(&clock_record);
    console80::platform::FILETIME ticks{};
    console80::platform::SystemTimeToFileTime(&clock_record, &ticks);
    *target = (static_cast<std::uint64_t>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
}
