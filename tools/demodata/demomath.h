#pragma once
// Arithmetic of the demo-data builder that must give the same bytes on every run and machine:
// a sine from basic IEEE operations only (no library call whose last bit may differ), and a
// small seeded random generator of our own (the game's generator is not touched).
#include <cstdint>

constexpr double DEMO_PI = 3.14159265358979323846;

// sin(x) for any finite x, to about 1e-9.
double DEMO_Sine(double x);

// xorshift32; a seed of 0 is replaced by 1.
class DEMO_RANDOM {
public:
    explicit DEMO_RANDOM(uint32_t seed) : m_state(seed ? seed : 1u) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // A value in [-1, 1).
    double NextSigned() { return static_cast<double>(Next() >> 8) / 8388608.0 - 1.0; }

private:
    uint32_t m_state;
};
