#pragma once
// Time base: the millisecond tick counter (32 bits, wrapping), one-shot timers that survive the
// wrap, calendar values, the program's random numbers and compass angles.
#include <cstdint>

// Ticks and sleeping.
uint32_t TIMING_GetTicks();
// Sleeps, but only when ms is not 0.
void TIMING_Sleep(uint32_t ms);

class TIMER {
public:
    TIMER();                          // stopped: start = end = 0, reads as expired
    explicit TIMER(uint32_t ms);      // constructed and started
    virtual ~TIMER() {}
    virtual void Start(uint32_t ms);
    virtual int16_t IsExpired();      // IsPast(now)
    virtual int16_t IsPast(uint32_t tick);

    uint32_t GetStart() const { return m_start; }
    uint32_t GetEnd() const { return m_end; }
    uint32_t GetDuration() const { return m_duration; }

protected:
    uint32_t m_start;
    uint32_t m_end;
    uint32_t m_duration;
};

// Random numbers: a linear congruential generator per thread, starting at 1 in every thread.
void TIMING_Randomize(uint32_t seed);        // 0 seeds with the tick counter
int16_t TIMING_Random();                     // 0 .. 32767
// low + (high - low) * (random / 32767.0), truncated, clamped to low..high. Note: high first.
int32_t TIMING_RandomRange(int32_t high, int32_t low);

// Calendar value: day number (1 = 1 January 1800, 0 = no date) and milliseconds of the day.
// Years 1800 to 2100; every year divisible by 4 is a leap year.
enum : uint32_t { DT_MSECS_PER_DAY = 86400000u };

class DATETIME {
public:
    DATETIME();
    DATETIME(const DATETIME& other);
    DATETIME(uint32_t days, uint32_t msecs);
    DATETIME& operator=(const DATETIME& other) = default;

    // 1, or 0 after logging why and leaving the value unchanged.
    int16_t EncodeDate(uint32_t day, uint32_t month, uint32_t year);
    int16_t EncodeTime(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t msecs);
    // 1; for no date (or a day number beyond the supported years) all three are 0 and the result
    // is 0. Any out-parameter may be NULL.
    int16_t DecodeDate(uint32_t* day, uint32_t* month, uint32_t* year) const;
    void DecodeTime(uint32_t* hours, uint32_t* minutes, uint32_t* seconds, uint32_t* msecs) const;
    // The current local date and time, milliseconds 0.
    void SetNow();

    // "%2.2ld-%3s-%4.4ld %2.2ld:%2.2ld:%2.2ld:%3.3ld"; the buffer needs 25 characters.
    char* Format(char* buffer) const;
    // "%2.2ld-%3s-%4.4ld"; 12 characters.
    char* FormatDate(char* buffer) const;
    // "%2.2ld:%2.2ld:%2.2ld:%3.3ld"; 13 characters.
    char* FormatTime(char* buffer) const;

    void AddMSecs(int32_t ms);
    void AddSeconds(int32_t s);
    void AddMinutes(int32_t m);
    void AddHours(int32_t h);
    void AddDays(int32_t n);      // 0 when the sum is negative
    void AddWeeks(int32_t n);

    int16_t IsLess(const DATETIME& o) const;
    int16_t IsGreater(const DATETIME& o) const;
    int16_t IsLessEqual(const DATETIME& o) const;
    int16_t IsGreaterEqual(const DATETIME& o) const;
    int16_t IsEqual(const DATETIME& o) const;
    int16_t IsNotEqual(const DATETIME& o) const;
    // Subtracts in place (days, then milliseconds with carry); returns a copy of the result.
    DATETIME Minus(const DATETIME& o);

    uint32_t GetDays() const { return m_days; }
    uint32_t GetMSecs() const { return m_msecs; }
    static int16_t IsLeapYear(uint32_t year);
    static uint32_t DaysInYear(uint32_t year);

private:
    uint32_t m_days;
    uint32_t m_msecs;
};

// Compass bearing in degrees, [0, 360): 0 towards -y, 90 towards +x, 180 towards +y, 270
// towards -x; (0, 0) gives 0.
double MISCMATH_Angle(int32_t dx, int32_t dy);
double MISCMATH_AngleF(double dx, double dy);
// Into 0..359 (-90 gives 270, 725 gives 5).
int16_t MISCMATH_NormalizeAngle(int16_t angle);
