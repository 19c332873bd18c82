// Only the Windows clock lives here: the system's own readings and conversion,
// copied between its records and the library's, which have the same fields.

#include "platform/windows/internal.h"

namespace console80::platform {
namespace {

SYSTEMTIME FromSystem(const ::SYSTEMTIME& time) {
    return {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
            time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
}

::SYSTEMTIME ToSystem(const SYSTEMTIME& time) {
    return {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
            time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
}

}  // namespace

void GetSystemTime(SYSTEMTIME* utc) {
    ::SYSTEMTIME now{};
    ::GetSystemTime(&now);
    *utc = FromSystem(now);
}

void GetLocalTime(SYSTEMTIME* local) {
    ::SYSTEMTIME now{};
    ::GetLocalTime(&now);
    *local = FromSystem(now);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* ticks) {
    const ::SYSTEMTIME record = ToSystem(*time);
    ::FILETIME converted{};
    const BOOL done = ::SystemTimeToFileTime(&record, &converted);
    if (done) {
        *ticks = {converted.dwLowDateTime, converted.dwHighDateTime};
    }
    return done;
}

}  // namespace console80::platform
