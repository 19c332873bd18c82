// Only the POSIX clock lives here: the system's time of day as the console's
// calendar records, the conversion of such a record to 100 ns ticks, and the
// monotonic deadlines of the layer's waits.

#include <climits>
#include <cstdint>
#include <ctime>

#include "platform/terminal/internal.h"

namespace console80::platform {
namespace {

void FillSystemTime(const std::tm& fields, long nanoseconds, SYSTEMTIME* time) {
    time->wYear = static_cast<WORD>(fields.tm_year + 1900);
    time->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    time->wDay = static_cast<WORD>(fields.tm_mday);
    time->wHour = static_cast<WORD>(fields.tm_hour);
    time->wMinute = static_cast<WORD>(fields.tm_min);
    // A leap second reads as the last second of its minute.
    time->wSecond = static_cast<WORD>(fields.tm_sec > 59 ? 59 : fields.tm_sec);
    time->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000L);
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
    constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidTime(const SYSTEMTIME& time) {
    return time.wYear >= 1601 && time.wYear <= 30827 && time.wMonth >= 1 && time.wMonth <= 12 &&
           time.wDay >= 1 && time.wDay <= DaysInMonth(time.wYear, time.wMonth) && time.wHour < 24 &&
           time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

// Days from 1601-01-01 to the given date of the proleptic Gregorian calendar.
// 1601 starts a 400-year cycle, so whole cycles, centuries and leap cycles add up
// without corrections.
std::uint64_t DaysSince1601(unsigned year, unsigned month, unsigned day) {
    const std::uint64_t years = year - 1601u;
    std::uint64_t days = years * 365 + years / 4 - years / 100 + years / 400;
    for (unsigned m = 1; m < month; ++m) {
        days += DaysInMonth(year, m);
    }
    return days + (day - 1);
}

// Reads the clock once and breaks it down in the zone.
void ReadClock(terminal::Zone zone, SYSTEMTIME* time) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    terminal::SystemTimeAt(now.tv_sec, now.tv_nsec, zone, time);
}

}  // namespace

namespace terminal {

void SystemTimeAt(std::time_t seconds, long nanoseconds, Zone zone, SYSTEMTIME* time) {
    std::tm fields{};
    if (zone == Zone::kUtc) {
        ::gmtime_r(&seconds, &fields);
    } else {
        ::localtime_r(&seconds, &fields);
    }
    FillSystemTime(fields, nanoseconds, time);
}

timespec DeadlineFrom(const timespec& now, DWORD milliseconds) {
    timespec deadline = now;
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

int MillisecondsBetween(const timespec& now, const timespec& deadline) {
    const long long left_ns =
        (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000000000LL +
        (deadline.tv_nsec - now.tv_nsec);
    if (left_ns <= 0) {
        return 0;
    }
    const long long left_ms = (left_ns + 999999) / 1000000;
    return left_ms < INT_MAX ? static_cast<int>(left_ms) : INT_MAX;
}

timespec DeadlineAfter(DWORD milliseconds) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return DeadlineFrom(now, milliseconds);
}

int MillisecondsUntil(const timespec& deadline) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return MillisecondsBetween(now, deadline);
}

}  // namespace terminal

void GetSystemTime(SYSTEMTIME* utc) { ReadClock(terminal::Zone::kUtc, utc); }

void GetLocalTime(SYSTEMTIME* local) { ReadClock(terminal::Zone::kLocal, local); }

BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* ticks) {
    if (!IsValidTime(*time)) {
        return 0;
    }
    const std::uint64_t days = DaysSince1601(time->wYear, time->wMonth, time->wDay);
    const std::uint64_t seconds =
        days * 86400 + time->wHour * 3600u + time->wMinute * 60u + time->wSecond;
    const std::uint64_t count = (seconds * 1000 + time->wMilliseconds) * 10000;
    ticks->dwLowDateTime = static_cast<DWORD>(count);
    ticks->dwHighDateTime = static_cast<DWORD>(count >> 32);
    return 1;
}

}  // namespace console80::platform
