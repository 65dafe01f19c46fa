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

// (a.re + j a.im) / (b.re + j b.im), Smith's algorithm.
inline model::Cplx cdiv(model::Cplx a, model::Cplx b) {
  if (b.re == 0.0 && b.im == 0.0) fault(FaultKind::CdivByZero);
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const double r = b.im / b.re;
    const double den = b.re + b.im * r;
    return {(a.re + a.im * r) / den, (a.im - a.re * r) / den};
  }
  const double r = b.re / b.im;
  const double den = b.re * r + b.im;
  return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
}

} // namespace yagi::runend
