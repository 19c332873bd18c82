// Only the clock lives here: the CMOS real-time clock read once, at the start
// of one of its seconds, and the timer's milliseconds counted on from there.
// A PC's clock keeps no time zone: its time is taken as both the UTC and the
// local time (QEMU and most machines keep UTC in it).

#include <cstdint>

#include "platform/baremetal/internal.h"

namespace console80::platform {
namespace {

constexpr std::uint16_t cmos_index = 0x70;
constexpr std::uint16_t cmos_data = 0x71;

using baremetal::InByte;
using baremetal::OutByte;

std::uint8_t ReadCmos(std::uint8_t index) {
    OutByte(cmos_index, index);  // bit 7 clear: the NMI stays on
    return InByte(cmos_data);
}

struct ClockFields {
    unsigned second, minute, hour, day, month, year;
    bool operator==(const ClockFields&) const = default;
};

unsigned FromBcd(std::uint8_t value) { return (value >> 4) * 10u + (value & 0x0Fu); }

bool Updating() { return (ReadCmos(0x0A) & 0x80) != 0; }

// The registers as they stand, read again until two readings agree, none
// during an update; in binary whatever the clock's own format, 24-hour.
ClockFields ReadFields() {
    auto read_once = [] {
        while (Updating()) {
        }
        const std::uint8_t format = ReadCmos(0x0B);
        const bool binary = (format & 0x04) != 0;
        const bool hours_24 = (format & 0x02) != 0;
        auto value = [binary](std::uint8_t raw) { return binary ? raw : FromBcd(raw); };
        const std::uint8_t raw_hour = ReadCmos(0x04);
        unsigned hour = value(static_cast<std::uint8_t>(raw_hour & 0x7F));
        if (!hours_24) {
            const bool afternoon = (raw_hour & 0x80) != 0;
            hour = hour % 12 + (afternoon ? 12 : 0);
        }
        return ClockFields{
            value(ReadCmos(0x00)), value(ReadCmos(0x02)), hour,
            value(ReadCmos(0x07)), value(ReadCmos(0x08)), 2000 + value(ReadCmos(0x09)) % 100};
    };
    ClockFields fields = read_once();
    for (ClockFields again = read_once(); !(again == fields); again = read_once()) {
        fields = again;
    }
    return fields;
}

// Days from 1601-01-01 of the proleptic Gregorian calendar, by the count of
// days before each March (so that the leap day ends a year), and back.
std::int64_t DaysFromDate(unsigned year, unsigned month, unsigned day) {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t shifted_month = (month + 9) % 12;  // March is 0
    const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
    const std::int64_t march_based = y * 365 + y / 4 - y / 100 + y / 400 + day_of_year;
    return march_based - 584694;  // 1601-01-01 in that count
}

void DateFromDays(std::int64_t days, SYSTEMTIME* time) {
    const std::int64_t z = days + 584694;
    const std::int64_t era = z / 146097;
    const std::int64_t of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    const std::int64_t day_of_year =
        of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    time->wYear = static_cast<WORD>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
    time->wMonth = static_cast<WORD>(month);
    time->wDay = static_cast<WORD>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    time->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
}

// The clock's reading at the start of a second, in milliseconds since
// 1601, and the timer's count then.
struct Start {
    bool taken = false;
    std::uint64_t clock_ms = 0;
    std::uint64_t timer_ms = 0;
};
Start start;

void TakeStart() {
    const ClockFields first = ReadFields();
    ClockFields now = first;
    while (now.second == first.second) {
        now = ReadFields();
    }
    start.timer_ms = baremetal::Milliseconds();
    const std::int64_t days = DaysFromDate(now.year, now.month, now.day);
    start.clock_ms = ((static_cast<std::uint64_t>(days) * 24 + now.hour) * 3600 + now.minute * 60u +
                      now.second) *
                     1000u;
    start.taken = true;
}

void ReadClock(SYSTEMTIME* time) {
    if (!start.taken) {
        TakeStart();
    }
    const std::uint64_t ms = start.clock_ms + (baremetal::Milliseconds() - start.timer_ms);
    const std::uint64_t ms_of_day = ms % 86400000u;
    DateFromDays(static_cast<std::int64_t>(ms / 86400000u), time);
    time->wHour = static_cast<WORD>(ms_of_day / 3600000u);
    time->wMinute = static_cast<WORD>(ms_of_day / 60000u % 60);
    time->wSecond = static_cast<WORD>(ms_of_day / 1000u % 60);
    time->wMilliseconds = static_cast<WORD>(ms_of_day % 1000u);
}

bool IsValidTime(const SYSTEMTIME& time) {
    if (time.wYear < 1601 || time.wYear > 30827 || time.wMonth < 1 || time.wMonth > 12 ||
        time.wDay < 1 || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 ||
        time.wMilliseconds > 999) {
        return false;
    }
    // The day exists when the date it gives comes back the same.
    SYSTEMTIME back{};
    DateFromDays(DaysFromDate(time.wYear, time.wMonth, time.wDay), &back);
    return back.wDay == time.wDay && back.wMonth == time.wMonth;
}

}  // namespace

void GetSystemTime(SYSTEMTIME* utc) { ReadClock(utc); }

void GetLocalTime(SYSTEMTIME* local) { ReadClock(local); }

BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* ticks) {
    if (!IsValidTime(*time)) {
        return 0;
    }
    const auto days =
        static_cast<std::uint64_t>(DaysFromDate(time->wYear, time->wMonth, time->wDay));
    const std::uint64_t seconds =
        days * 86400 + time->wHour * 3600u + time->wMinute * 60u + time->wSecond;
    const std::uint64_t count = (seconds * 1000 + time->wMilliseconds) * 10000;
    ticks->dwLowDateTime = static_cast<DWORD>(count & 0xFFFFFFFFu);
    ticks->dwHighDateTime = static_cast<DWORD>(count >> 32);
    return 1;
}

}  // namespace console80::platform
