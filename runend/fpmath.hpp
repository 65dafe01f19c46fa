// Mathematical functions and complex division with the checks that make
// their faults reports of their own kind rather than a bare trap:
// the square root of a negative number, the logarithm of a number not above
// zero, sine and cosine of an argument too large to reduce, and complex
// division by zero (tested before dividing). Division is Smith's algorithm,
// modulus sqrt(re*re + im*im).
#pragma once

#include <cmath>

#include "model/cplx.hpp"
#include "runend/fault.hpp"

namespace yagi::runend {

// Largest magnitude that sine and cosine reduce: 2^63.
constexpr double TRIG_LIMIT = 9223372036854775808.0;

inline double fsqrt(double x) {
  if (x < 0.0) fault(FaultKind::SqrtNegative);
  return std::sqrt(x);
}

inline double flog(double x) {
  if (!(x > 0.0)) fault(FaultKind::LogNotPositive);
  return std::log(x);
}

inline double fsin(double x) {
  if (!(std::fabs(x) < TRIG_LIMIT)) fault(FaultKind::TrigRange);
  return std::sin(x);
}

inline double fcos(double x) {
  if (!(std::fabs(x) < TRIG_LIMIT)) fault(FaultKind::TrigRange);
  return std::cos(x);
}

// Cosine and sine of one argument (same bits as fcos and fsin).
inline void fsincos(double x, double& s, double& c) {
  if (!(std::fabs(x) < TRIG_LIMIT)) fault(FaultKind::TrigRange);
  ::sincos(x, &s, &c);
}

inline double cabs(model::Cplx a) { return fsqrt(a.re * a.re + a.im * a.im); }

// Division by b, Smith's algorithm: the ratio r and the denominator den of
// b formed once (after the test for a zero divisor), then any number of
// dividends divided by it, each with the bits of its own division.
struct SmithDivisor {
  bool re_major; // |b.re| >= |b.im|
  double r, den;
  explicit SmithDivisor(model::Cplx b) {
    if (b.re == 0.0 && b.im == 0.0) fault(FaultKind::CdivByZero);
    re_major = std::fabs(b.re) >= std::fabs(b.im);
    if (re_major) {
      r = b.im / b.re;
      den = b.re + b.im * r;
    } else {
      r = b.re / b.im;
      den = b.re * r + b.im;
    }
  }
  model::Cplx divide(model::Cplx a) const {
    if (re_major) return {(a.re + a.im * r) / den, (a.im - a.re * r) / den};
    return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
  }
};

// (a.re + j a.im) / (b.re + j b.im).
inline model::Cplx cdiv(model::Cplx a, model::Cplx b) {
  return SmithDivisor(b).divide(a);
}

} // namespace yagi::runend
