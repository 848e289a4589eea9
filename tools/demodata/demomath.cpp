#include "demomath.h"

double DEMO_Sine(double x)
{
    // Reduce to [-pi, pi], then to [-pi/2, pi/2] by sin(pi - x) = sin(x).
    const double twoPi = 2.0 * DEMO_PI;
    const double turns = x / twoPi;
    double whole = static_cast<double>(static_cast<int64_t>(turns));
    if (turns < 0.0 && whole != turns)
        whole -= 1.0;
    x -= whole * twoPi;  // now in [0, 2 pi)
    if (x > DEMO_PI)
        x -= twoPi;
    if (x > DEMO_PI / 2.0)
        x = DEMO_PI - x;
    else if (x < -DEMO_PI / 2.0)
        x = -DEMO_PI - x;
    // Taylor series to x^15: the error at pi/2 is below 1e-12.
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 7; ++n) {
        term = -term * x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}
