#include "report/special.hpp"

#include <cmath>
#include <limits>

namespace braxmore::special {
namespace {

constexpr double ln2_high = 6.93147180369123816490e-01;  // the first bits of ln 2: k * it is exact
constexpr double ln2_low = 1.90821492927058770002e-10;
constexpr double inverse_ln2 = 1.44269504088896338700e+00;
constexpr double half_log_two_pi = 0.91893853320467274178;
constexpr double infinity = std::numeric_limits<double>::infinity();

// x times 2 to the power `exponent`: exact (a change of the exponent field) unless it leaves the
// range of doubles.
double scaled(double x, int exponent) { return std::ldexp(x, exponent); }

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
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double power = s;
    double sum = 0.0;
    for (int n = 1; n <= 41; n += 2) {  // s^43 / 43 < 1e-34
        sum += power / n;
        power = power * s2;
    }
    return (e * ln2_high + 2.0 * sum) + e * ln2_low;
}

double log_gamma(double x) {
    // Shifted up to 12 or more, where Stirling's series is exact to double precision:
    // ln G(x) = ln G(x + n) - ln(x (x + 1) ... (x + n - 1)).
    double shift = 1.0;
    while (x < 12.0) {
        shift = shift * x;
        x = x + 1.0;
    }
    const double inverse = 1.0 / x;
    const double inverse2 = inverse * inverse;
    const double series =
        inverse *
        (1.0 / 12.0 +
         inverse2 *
             (-1.0 / 360.0 +
              inverse2 * (1.0 / 1260.0 +
                          inverse2 * (-1.0 / 1680.0 + inverse2 * (1.0 / 1188.0 + inverse2 * (-691.0 / 360360.0))))));
    return (x - 0.5) * log(x) - x + half_log_two_pi + series - log(shift);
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

}  // namespace

double incomplete_beta(double a, double b, double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    const double front = exp(log_gamma(a + b) - log_gamma(a) - log_gamma(b) + a * log(x) + b * log(1.0 - x));
    if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_fraction(a, b, x) / a;
    return 1.0 - front * beta_fraction(b, a, 1.0 - x) / b;
}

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
    return incomplete_beta(freedom / 2.0, 0.5, freedom / (freedom + t * t));
}

double student_975(double freedom) {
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

}  // namespace braxmore::special
