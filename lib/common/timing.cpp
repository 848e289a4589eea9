/*
 * Supplies the program's time base on the platform tick counter and clock: one-shot timers whose
 * end may wrap past 2^32, a per-thread linear congruential random generator, calendar values, and
 * compass bearings. A calendar value is a day number from 1 January 1800 plus milliseconds of the
 * day. EncodeDate and DecodeDate both rest on the decade totals built at compile time and on the
 * cumulative month table. The three Format methods decode first, then print through a bounded
 * copy. The millisecond, second, minute and hour Add methods share one carry routine that keeps
 * milliseconds within a day and the day number at or above 0.
 */
#include "timing.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "logsys.h"
#include "ptime.h"

// ---- ticks --------------------------------------------------------------------------------------

uint32_t TIMING_GetTicks() { return plat::GetTickCount(); }

void TIMING_Sleep(uint32_t ms) {
    if (ms != 0) plat::Sleep(ms);
}

// ---- timer --------------------------------------------------------------------------------------

TIMER::TIMER() : m_start(0), m_end(0), m_duration(0) {}

TIMER::TIMER(uint32_t ms) : m_start(0), m_end(0), m_duration(0) { Start(ms); }

void TIMER::Start(uint32_t ms) {
    m_start = TIMING_GetTicks();
    m_duration = ms;
    m_end = m_start + ms;  // wraps like the counter
}

int16_t TIMER::IsExpired() { return IsPast(TIMING_GetTicks()); }

int16_t TIMER::IsPast(uint32_t tick) {
    // No wrap, e.g. start 1000 and end 1500: a tick of 1500 or more is past, and so is one below
    // 1000, which the counter reaches only after wrapping. A duration of 0 makes start equal end
    // and reads as expired at once.
    if (m_start <= m_end) return (tick >= m_end || tick < m_start) ? 1 : 0;
    // The end wrapped past zero: start 0xFFFFFF00 with 0x200 ms gives end 0x100, so tick 0x50 is
    // still running and tick 0x150 is past.
    return (tick < m_start && tick >= m_end) ? 1 : 0;
}

// ---- random numbers -----------------------------------------------------------------------------

namespace {
// Every thread begins at 1, so threads that never call Randomize draw the same sequence.
thread_local uint32_t t_randomState = 1;
}

void TIMING_Randomize(uint32_t seed) { t_randomState = seed != 0 ? seed : TIMING_GetTicks(); }

int16_t TIMING_Random() {
    // Multiply-and-add modulo 2^32, keeping bits 16 to 30: from state 1 the new state is 2745024,
    // so the first value is 41.
    t_randomState = t_randomState * 214013u + 2531011u;
    return static_cast<int16_t>((t_randomState >> 16) & 0x7FFF);
}

int32_t TIMING_RandomRange(int32_t high, int32_t low) {
    double r = TIMING_Random();
    // With high 10 and low 0, a draw of 16383 gives 4.9998 and truncates to 4; only 32767 yields
    // 10.
    double v = static_cast<double>(low) + (static_cast<double>(high) - static_cast<double>(low)) * (r / 32767.0);
    int32_t result = static_cast<int32_t>(std::trunc(v));
    // When high is below low, the first clamp lifts every result to low and the second lowers it
    // to high, so the call returns high.
    if (result < low) result = low;
    if (result > high) result = high;
    return result;
}

// ---- dates --------------------------------------------------------------------------------------

namespace {

const uint32_t kFirstYear = 1800;
const uint32_t kLastYear = 2100;
// Index 12 is printed for a month outside 1..12, as for the empty date.
const char* const kMonths[13] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC", "XXX"};
const uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month (and, at index 12, in the whole year).
const uint32_t kCumulative[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Every multiple of 4 counts as a leap year here, so 1800, 1900 and 2100 each have 366 days.
constexpr uint32_t YearLength(uint32_t year) { return year % 4 == 0 ? 366 : 365; }

// Entry k: days from 1 January 1800 to the end of the year 1800 + 10k + 9.
constexpr std::array<uint32_t, 30> MakeDecades() {
    std::array<uint32_t, 30> t{};
    uint32_t days = 0;
    for (uint32_t k = 0; k < 30; ++k) {
        // The first decade holds the leap years 1800, 1804 and 1808: 3 × 366 + 7 × 365 = 3653, as
        // the static_assert checks.
        for (uint32_t y = 0; y < 10; ++y) days += YearLength(kFirstYear + 10 * k + y);
        t[k] = days;
    }
    return t;
}
constexpr std::array<uint32_t, 30> kDecades = MakeDecades();
static_assert(kDecades[0] == 3653);

// The last day number that decodes: 31 December 2100.
constexpr uint32_t kLastDay = kDecades[29] + YearLength(kLastYear);

void DateLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DateLog(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LOG_Write(nullptr, LOG_ERROR, "DT: \"%s\"", text);
}

} // namespace

DATETIME::DATETIME() : m_days(0), m_msecs(0) {}
DATETIME::DATETIME(const DATETIME& other) : m_days(other.m_days), m_msecs(other.m_msecs) {}
DATETIME::DATETIME(uint32_t days, uint32_t msecs) : m_days(days), m_msecs(msecs) {}

int16_t DATETIME::IsLeapYear(uint32_t year) { return year % 4 == 0 ? 1 : 0; }
uint32_t DATETIME::DaysInYear(uint32_t year) { return YearLength(year); }

int16_t DATETIME::EncodeDate(uint32_t day, uint32_t month, uint32_t year) {
    // The checks run in order and the first failing one names the reason; e.g. 31 April exceeds
    // kMonthDays[3] = 30 and is refused.
    const char* why = nullptr;
    if (year < kFirstYear) why = "Year is smaller than DT_DAYS_SINCE.";
    else if (year > kLastYear) why = "Year is greater than DT_DAYS_UNTIL.";
    else if (month < 1 || month > 12) why = "Month is invalid.";
    else if (day < 1 || day > 31) why = "Day is invalid.";
    else if (month == 2 && IsLeapYear(year) && day > 29) why = "Day number too big for given month (leap?).";
    else if (day > kMonthDays[month - 1] && !(month == 2 && IsLeapYear(year))) why = "Day number too big for given month.";
    if (why) {
        DateLog("Tried to encode invalid date %lu.%lu.%lu : %s", static_cast<unsigned long>(day),
                static_cast<unsigned long>(month), static_cast<unsigned long>(year), why);
        return 0;
    }
    // For 15 March 1812: decade 1 starts from kDecades[0] = 3653, and the loop adds 1810 and 1811
    // for 4383. Leap March then adds kCumulative[1][2] = 60 plus 15, giving 4458.
    uint32_t decade = (year - kFirstYear) / 10;
    uint32_t days = decade > 0 ? kDecades[decade - 1] : 0;
    for (uint32_t y = kFirstYear + 10 * decade; y < year; ++y) days += YearLength(y);
    // Adding the 1-based day makes 1 January 1800 day 1, which leaves 0 free for no date.
    days += kCumulative[IsLeapYear(year)][month - 1] + day;
    m_days = days;
    return 1;
}

int16_t DATETIME::EncodeTime(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t msecs) {
    const char* why = nullptr;
    if (msecs > 999) why = "mSecs invalid.";
    else if (seconds > 59) why = "Seconds invalid.";
    else if (minutes > 59) why = "Minutes invalid.";
    else if (hours > 23) why = "Hours invalid.";
    if (why) {
        DateLog("Tried to encode invalid time %lu:%lu:%lu:%lu : %s", static_cast<unsigned long>(msecs),
                static_cast<unsigned long>(seconds), static_cast<unsigned long>(minutes),
                static_cast<unsigned long>(hours), why);
        return 0;
    }
    // 23:59:59.999 gives 86399999, the last value below DT_MSECS_PER_DAY.
    m_msecs = msecs + seconds * 1000u + minutes * 60000u + hours * 3600000u;
    return 1;
}

int16_t DATETIME::DecodeDate(uint32_t* day, uint32_t* month, uint32_t* year) const {
    uint32_t d = 0, m = 0, y = 0;
    // Day numbers past the last supported year are refused like "no date".
    if (m_days != 0 && m_days <= kLastDay) {
        // k stops at the first decade whose total reaches the day number; a day in 2100 leaves k
        // at 30, so the year loop starts at 2100.
        uint32_t k = 0;
        while (k < 30 && m_days > kDecades[k]) ++k;
        // Decoding 4458: k is 1 and rest is 805. The year loop removes 1810 and 1811, leaving 75
        // in 1812. The leap table puts 75 past cum[2] = 60, giving 15 March.
        uint32_t rest = m_days - (k > 0 ? kDecades[k - 1] : 0);
        y = kFirstYear + 10 * k;
        while (rest > YearLength(y)) {
            rest -= YearLength(y);
            ++y;
        }
        const uint32_t* cum = kCumulative[IsLeapYear(y)];
        m = 1;
        while (m < 12 && rest > cum[m]) ++m;
        d = rest - cum[m - 1];
    }
    if (day) *day = d;
    if (month) *month = m;
    if (year) *year = y;
    // The year stays 0 only when the range check failed, which is how the result tells no date
    // from a date.
    return y != 0 ? 1 : 0;
}

void DATETIME::DecodeTime(uint32_t* hours, uint32_t* minutes, uint32_t* seconds, uint32_t* msecs) const {
    uint32_t t = m_msecs;
    if (hours) *hours = t / 3600000u;
    if (minutes) *minutes = t / 60000u % 60u;
    if (seconds) *seconds = t / 1000u % 60u;
    if (msecs) *msecs = t % 1000u;
}

void DATETIME::SetNow() {
    plat::LocalTime now = plat::GetLocalTime();
    // The result is not checked: a local year outside 1800..2100 leaves the day number as it was,
    // while the time is still set.
    EncodeDate(static_cast<uint32_t>(now.day), static_cast<uint32_t>(now.month), static_cast<uint32_t>(now.year));
    EncodeTime(static_cast<uint32_t>(now.hour), static_cast<uint32_t>(now.minute), static_cast<uint32_t>(now.second), 0);
}

namespace {
// Formats into a roomy buffer and copies at most `size` characters (with the NUL) to the caller's,
// so that a value whose fields are out of range cannot write past the documented size.
void Bounded(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Bounded(char* buffer, size_t size, const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t n = std::strlen(text);
    // size must be at least 1; FormatDate passes 12, so at most 11 characters plus the NUL are
    // copied.
    if (n >= size) n = size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}
} // namespace

char* DATETIME::Format(char* buffer) const {
    uint32_t d, mo, y, h, mi, s, ms;
    // An empty value prints as 00-XXX-0000, since DecodeDate zeroes all three fields and month 0
    // selects the XXX entry.
    DecodeDate(&d, &mo, &y);
    DecodeTime(&h, &mi, &s, &ms);
    Bounded(buffer, 25, "%2.2ld-%3s-%4.4ld %2.2ld:%2.2ld:%2.2ld:%3.3ld", static_cast<long>(d),
                  kMonths[mo >= 1 && mo <= 12 ? mo - 1 : 12], static_cast<long>(y), static_cast<long>(h),
                  static_cast<long>(mi), static_cast<long>(s), static_cast<long>(ms));
    return buffer;
}

char* DATETIME::FormatDate(char* buffer) const {
    uint32_t d, mo, y;
    DecodeDate(&d, &mo, &y);
    Bounded(buffer, 12, "%2.2ld-%3s-%4.4ld", static_cast<long>(d), kMonths[mo >= 1 && mo <= 12 ? mo - 1 : 12],
                  static_cast<long>(y));
    return buffer;
}

char* DATETIME::FormatTime(char* buffer) const {
    uint32_t h, mi, s, ms;
    DecodeTime(&h, &mi, &s, &ms);
    Bounded(buffer, 13, "%2.2ld:%2.2ld:%2.2ld:%3.3ld", static_cast<long>(h), static_cast<long>(mi),
                  static_cast<long>(s), static_cast<long>(ms));
    return buffer;
}

namespace {
// Adds milliseconds, carrying whole days; the day number does not fall below 0.
void AddMillis(uint32_t& days, uint32_t& msecs, int64_t ms) {
    int64_t total = static_cast<int64_t>(msecs) + ms;
    int64_t carry = total / DT_MSECS_PER_DAY;
    int64_t rest = total % DT_MSECS_PER_DAY;
    // Division truncates toward zero, so a negative remainder borrows one day. Days 5, msecs 1000
    // and ms -2000 give total -1000, carry 0 and rest -1000, then rest 86399000 and carry -1,
    // ending at day 4.
    if (rest < 0) {
        rest += DT_MSECS_PER_DAY;
        --carry;
    }
    int64_t d = static_cast<int64_t>(days) + carry;
    // Falling below day 0 clamps to day 0 at 0 ms rather than keeping the remainder.
    if (d < 0) {
        d = 0;
        rest = 0;
    }
    if (d > UINT32_MAX) d = UINT32_MAX;
    days = static_cast<uint32_t>(d);
    msecs = static_cast<uint32_t>(rest);
}
} // namespace

void DATETIME::AddMSecs(int32_t ms) { AddMillis(m_days, m_msecs, ms); }
// Widening to 64 bits before multiplying keeps any int32 count of seconds, minutes or hours from
// overflowing.
void DATETIME::AddSeconds(int32_t s) { AddMillis(m_days, m_msecs, static_cast<int64_t>(s) * 1000); }
void DATETIME::AddMinutes(int32_t m) { AddMillis(m_days, m_msecs, static_cast<int64_t>(m) * 60000); }
void DATETIME::AddHours(int32_t h) { AddMillis(m_days, m_msecs, static_cast<int64_t>(h) * 3600000); }

void DATETIME::AddDays(int32_t n) {
    // A negative sum clamps to day 0 and leaves the milliseconds as they were.
    int64_t d = static_cast<int64_t>(m_days) + n;
    m_days = d < 0 ? 0 : static_cast<uint32_t>(d);
}

void DATETIME::AddWeeks(int32_t n) {
    int64_t d = static_cast<int64_t>(m_days) + static_cast<int64_t>(n) * 7;
    m_days = d < 0 ? 0 : static_cast<uint32_t>(d);
}

int16_t DATETIME::IsLess(const DATETIME& o) const {
    return (m_days < o.m_days || (m_days == o.m_days && m_msecs < o.m_msecs)) ? 1 : 0;
}
int16_t DATETIME::IsGreater(const DATETIME& o) const { return o.IsLess(*this); }
int16_t DATETIME::IsLessEqual(const DATETIME& o) const { return IsGreater(o) ? 0 : 1; }
int16_t DATETIME::IsGreaterEqual(const DATETIME& o) const { return IsLess(o) ? 0 : 1; }
int16_t DATETIME::IsEqual(const DATETIME& o) const { return (m_days == o.m_days && m_msecs == o.m_msecs) ? 1 : 0; }
int16_t DATETIME::IsNotEqual(const DATETIME& o) const { return IsEqual(o) ? 0 : 1; }

DATETIME DATETIME::Minus(const DATETIME& o) {
    m_days -= o.m_days;
    // (10, 1000) minus (3, 5000) gives 7 days, then borrows one day for 1000 + 86400000 - 5000 =
    // 86396000 ms at day 6.
    if (m_msecs < o.m_msecs) {
        m_msecs = m_msecs + DT_MSECS_PER_DAY - o.m_msecs;
        --m_days;
    } else {
        m_msecs -= o.m_msecs;
    }
    return *this;
}

// ---- compass angles ----------------------------------------------------------------------------

namespace {

// Degrees of the arctangent of a ratio in 0..1, converted with 2 pi taken in single precision.
double Degrees(double ratio) { return std::atan(ratio) * 360.0 / static_cast<double>(6.2831855f); }

// a = |dx|, b = |dy|, both > 0.
double QuadrantAngle(bool east, bool south, double a, double b) {
    // Each quadrant takes the arctangent of the smaller side over the larger, keeping the ratio in
    // 0..1. dx 1, dy -1 gives about 45, and dx 1, dy 1 gives about 135.
    if (east && !south) return a <= b ? Degrees(a / b) : 90.0 - Degrees(b / a);           // 0 .. 90
    if (east && south) return b <= a ? 90.0 + Degrees(b / a) : 180.0 - Degrees(a / b);      // 90 .. 180
    if (!east && south) return a <= b ? 180.0 + Degrees(a / b) : 270.0 - Degrees(b / a);    // 180 .. 270
    return b <= a ? 270.0 + Degrees(b / a) : 360.0 - Degrees(a / b);                        // 270 .. 360
}

double Bearing(double dx, double dy) {
    // The zero vector and the axes are answered here, so QuadrantAngle never divides by zero.
    if (dx == 0.0 && dy == 0.0) return 0.0;
    if (dx == 0.0) return dy > 0.0 ? 180.0 : 0.0;
    if (dy == 0.0) return dx > 0.0 ? 90.0 : 270.0;
    double angle = QuadrantAngle(dx > 0.0, dy > 0.0, std::fabs(dx), std::fabs(dy));
    return angle >= 360.0 ? angle - 360.0 : angle;
}

} // namespace

double MISCMATH_Angle(int32_t dx, int32_t dy) { return Bearing(static_cast<double>(dx), static_cast<double>(dy)); }

double MISCMATH_AngleF(double dx, double dy) {
    // Components within 1e-8 of zero count as zero, so a nearly axial vector takes the exact axis
    // bearing.
    if (std::fabs(dx) < 1e-8) dx = 0.0;
    if (std::fabs(dy) < 1e-8) dy = 0.0;
    return Bearing(dx, dy);
}

int16_t MISCMATH_NormalizeAngle(int16_t angle) {
    // % keeps the dividend's sign, so -361 gives -1, which becomes 359, while -720 gives 0.
    int a = angle % 360;
    if (a < 0) a += 360;
    return static_cast<int16_t>(a);
}
