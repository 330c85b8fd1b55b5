// The mathematical functions of the comparison's statistics, the project's own: built from + - * /
// and sqrt (and the exact scaling by powers of two), compiled without fused multiply-adds, so
// that every platform and compiler gives the same digits. Accurate to about 1e-14 relative.
#pragma once

namespace braxmore::math {

/// e to the power `x`.
double exp(double x);

/// The natural logarithm of `x` > 0.
double log(double x);

/// The logarithm of the gamma function at `x` > 0.
double log_gamma(double x);

/// The regularized incomplete beta function I_x(a, b), for a, b > 0 and 0 <= x <= 1.
double incomplete_beta(double a, double b, double x);

/// The complementary error function erfc(x) = 1 - erf(x).
double erfc(double x);

/// The two-sided p-value of a standard normal statistic `z`: P(|Z| >= |z|).
double normal_two_sided(double z);

/// The two-sided p-value of Student's t statistic `t` with `freedom` > 0 degrees of freedom.
double student_two_sided(double t, double freedom);

/// The quantile of Student's t at 0.975 (the half-width factor of a 95 % interval), for
/// `freedom` > 0 degrees of freedom.
double student_975(double freedom);

/// The standard normal quantiles a 95 % two-sided test and a power of 80 % use.
inline constexpr double z_975 = 1.959963984540054;
inline constexpr double z_80 = 0.8416212335729143;

}  // namespace braxmore::math
