#include "report/math_functions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace braxmore::math {
namespace {

constexpr double ln2_high = 6.93147180369123816490e-01;  // the first bits of ln 2: k * it is exact
constexpr double ln2_low = 1.90821492927058770002e-10;
constexpr double inverse_ln2 = 1.44269504088896338700e+00;
constexpr double half_log_two_pi = 0.91893853320467274178;
constexpr double infinity = std::numeric_limits<double>::infinity();

// x times 2 to the power `exponent`: exact (a change of the exponent field) unless it leaves the
// range of doubles.
double scaled(double x, int exponent) { return std::ldexp(x, exponent); }

// atanh(s) by its series s + s^3 / 3 + s^5 / 5 + ..., for |s| < 0.18 (s^43 / 43 < 1e-34).
double atanh_series(double s) {
    const double s2 = s * s;
    double power = s;
    double sum = 0.0;
    for (int n = 1; n <= 41; n += 2) {
        sum += power / n;
        power = power * s2;
    }
    return sum;
}

}  // namespace

double exp(double x) {
    if (x != x) return x;
    if (x > 709.78) return infinity;
    if (x < -745.2) return 0.0;
    // x = k ln 2 + r with |r| <= ln 2 / 2; e^r from its series, then scaled by 2^k.
    const double k = std::floor(x * inverse_ln2 + 0.5);
    const double r = (x - k * ln2_high) - k * ln2_low;
    double sum = 1.0;
    for (int n = 18; n >= 1; --n) sum = 1.0 + sum * r / n;  // Horner's rule; r^18 / 18! < 1e-24 for |r| <= 0.35
    return scaled(sum, static_cast<int>(k));
}

double log(double x) {
    if (x != x || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -infinity;
    if (x == infinity) return infinity;
    // x = m 2^e with sqrt(1/2) <= m < sqrt(2); ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m = m * 2.0;
        e = e - 1;
    }
    return (e * ln2_high + 2.0 * atanh_series((m - 1.0) / (m + 1.0))) + e * ln2_low;
}

namespace {

// Stirling's series of ln G(x) past its leading terms, for x >= 12: exact to double precision.
double stirling_series(double x) {
    const double inverse = 1.0 / x;
    const double inverse2 = inverse * inverse;
    return inverse *
           (1.0 / 12.0 +
            inverse2 *
                (-1.0 / 360.0 +
                 inverse2 * (1.0 / 1260.0 +
                             inverse2 * (-1.0 / 1680.0 + inverse2 * (1.0 / 1188.0 + inverse2 * (-691.0 / 360360.0))))));
}

// ln(1 + u) for u > -1, also where u is tiny: 2 atanh(u / (2 + u)) by its series.
double log_1p(double u) {
    if (u < -0.25 || u > 0.25) return log(1.0 + u);
    return 2.0 * atanh_series(u / (2.0 + u));  // |s| < 0.143
}

}  // namespace

double log_gamma(double x) {
    // Shifted up to 12 or more, where Stirling's series is exact to double precision:
    // ln G(x) = ln G(x + n) - ln(x (x + 1) ... (x + n - 1)).
    double shift = 1.0;
    while (x < 12.0) {
        shift = shift * x;
        x = x + 1.0;
    }
    return (x - 0.5) * log(x) - x + half_log_two_pi + stirling_series(x) - log(shift);
}

namespace {

// The continued fraction of the incomplete beta function (modified Lentz), for
// x < (a + 1) / (a + b + 2), where it converges quickly.
double beta_fraction(double a, double b, double x) {
    constexpr double tiny = 1e-300;
    constexpr double epsilon = 1e-16;
    const double ab = a + b;
    const double a1 = a + 1.0;
    const double a_1 = a - 1.0;
    double c = 1.0;
    double d = 1.0 - ab * x / a1;
    if (std::fabs(d) < tiny) d = tiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= 100000; ++m) {
        const double m2 = 2.0 * m;
        double step = m * (b - m) * x / ((a_1 + m2) * (a + m2));
        d = 1.0 + step * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + step / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        h = h * d * c;
        step = -(a + m) * (ab + m) * x / ((a + m2) * (a1 + m2));
        d = 1.0 + step * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + step / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double change = d * c;
        h = h * change;
        if (std::fabs(change - 1.0) < epsilon) break;
    }
    return h;
}

// ln G(a + b) - ln G(a) for a >= b > 0, without the cancellation of two large logarithms of
// gamma where a is large.
double log_gamma_difference(double a, double b) {
    if (a < 12.0) return log_gamma(a + b) - log_gamma(a);
    return (a - 0.5) * log_1p(b / a) + b * log(a + b) - b + (stirling_series(a + b) - stirling_series(a));
}

// I_x(a, b), with y = 1 - x given as exactly as the caller knows it (the front factor's
// logarithms of x and y are then exact even where x is all but 1).
double incomplete_beta_of(double a, double b, double x, double y) {
    if (x <= 0.0) return 0.0;
    if (y <= 0.0) return 1.0;
    // ln(1 / B(a, b)) = ln G(a + b) - ln G(a) - ln G(b), the larger of a and b taken apart.
    const double inverse_beta =
        a >= b ? log_gamma_difference(a, b) - log_gamma(b) : log_gamma_difference(b, a) - log_gamma(a);
    const double log_x = x > 0.5 ? log_1p(-y) : log(x);
    const double log_y = y > 0.5 ? log_1p(-x) : log(y);
    const double front = exp(inverse_beta + a * log_x + b * log_y);
    if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_fraction(a, b, x) / a;
    return 1.0 - front * beta_fraction(b, a, y) / b;
}

// Student's t quantile at 0.975 and the inverse of its expansion, for many degrees of freedom:
// the Cornish-Fisher expansion t = z + g1(z) / v + ... + g4(z) / v^4 (Abramowitz and Stegun
// 26.7.5), exact to double precision past 2,000 (the next term is below 1e-15 there).
constexpr double many_degrees = 2000;

double cornish_fisher(double z, double freedom) {
    const double z2 = z * z;
    const double g1 = (z2 + 1.0) * z / 4.0;
    const double g2 = ((5.0 * z2 + 16.0) * z2 + 3.0) * z / 96.0;
    const double g3 = (((3.0 * z2 + 19.0) * z2 + 17.0) * z2 - 15.0) * z / 384.0;
    const double g4 = ((((79.0 * z2 + 776.0) * z2 + 1482.0) * z2 - 1920.0) * z2 - 945.0) * z / 92160.0;
    const double inverse = 1.0 / freedom;
    return z + inverse * (g1 + inverse * (g2 + inverse * (g3 + inverse * g4)));
}

}  // namespace

double incomplete_beta(double a, double b, double x) { return incomplete_beta_of(a, b, x, 1.0 - x); }

namespace {

// The regularized upper incomplete gamma function Q(1/2, y) for y >= 0, which erfc(sqrt(y)) is:
// by its series below 1.5, by its continued fraction above.
double upper_gamma_half(double y) {
    constexpr double a = 0.5;
    const double log_gamma_a = 0.57236494292470008707;  // ln sqrt(pi)
    if (y <= 0.0) return 1.0;
    const double front = exp(-y + a * log(y) - log_gamma_a);
    if (y < a + 1.0) {
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n <= 1000; ++n) {
            term = term * y / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * 1e-17) break;
        }
        return 1.0 - front * sum;
    }
    constexpr double tiny = 1e-300;
    double b = y + 1.0 - a;
    double c = 1.0 / tiny;
    double d = 1.0 / b;
    double h = d;
    for (int n = 1; n <= 100000; ++n) {
        const double step = -n * (n - a);
        b = b + 2.0;
        d = step * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + step / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double change = d * c;
        h = h * change;
        if (std::fabs(change - 1.0) < 1e-16) break;
    }
    return front * h;
}

}  // namespace

double erfc(double x) {
    if (x < 0.0) return 2.0 - erfc(-x);
    return upper_gamma_half(x * x);
}

double normal_two_sided(double z) { return erfc(std::fabs(z) / 1.41421356237309504880); }

double student_two_sided(double t, double freedom) {
    if (t != t) return t;
    if (std::fabs(t) == infinity) return 0.0;
    // The expansion's error grows with t: far out in the tail it is used only where it is still
    // exact (past 2,000 degrees up to |t| = 3, past 2,000 (t / 3)^4 beyond).
    const double reach = std::max(1.0, t * t / 9.0);
    if (freedom > many_degrees * reach * reach) {
        // The z whose expansion gives |t|, by Newton's method (the expansion rises steeply in z).
        const double target = std::fabs(t);
        double z = target;
        for (int step = 0; step < 50; ++step) {
            const double slope = (cornish_fisher(z + 1e-6, freedom) - cornish_fisher(z - 1e-6, freedom)) / 2e-6;
            const double next = z - (cornish_fisher(z, freedom) - target) / slope;
            if (next == z) break;
            z = next;
        }
        return normal_two_sided(z);
    }
    const double square = t * t;
    return incomplete_beta_of(freedom / 2.0, 0.5, freedom / (freedom + square), square / (freedom + square));
}

double student_975(double freedom) {
    if (freedom > many_degrees) return cornish_fisher(z_975, freedom);
    // The t at which the two-sided p-value is 0.05, by bisection: it falls as t grows.
    double low = 1.959;  // the normal quantile: no t quantile is below it
    double high = 2.0;
    while (student_two_sided(high, freedom) > 0.05) high = high * 2.0;
    for (int step = 0; step < 200 && high - low > 1e-15 * high; ++step) {
        const double middle = (low + high) / 2.0;
        if (student_two_sided(middle, freedom) > 0.05) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2.0;
}

}  // namespace braxmore::math
