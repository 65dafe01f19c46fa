// Complex division: Smith's algorithm in both of its branches, the same
// bits whether the divisor's ratio and denominator are formed for one
// dividend (cdiv) or once for many (SmithDivisor, as the inversion divides
// its pivot row).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/fpbits.hpp"
#include "runend/fpmath.hpp"

namespace yagi::runend {
namespace {

using model::Cplx;

// Smith's algorithm as the program's numerics fix it, step by step.
Cplx smith(Cplx a, Cplx b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const double r = b.im / b.re;
    const double den = b.re + b.im * r;
    return {(a.re + a.im * r) / den, (a.im - a.re * r) / den};
  }
  const double r = b.re / b.im;
  const double den = b.re * r + b.im;
  return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
}

bool same_bits(Cplx x, Cplx y) {
  return model::bits_of(x.re) == model::bits_of(y.re) &&
         model::bits_of(x.im) == model::bits_of(y.im);
}

TEST(SmithDivision, BothBranchesAndEveryDividend) {
  const Cplx divisors[] = {
      {3.0, 4.0},        // |re| < |im|
      {-4.0, 3.0},       // |re| > |im|
      {0.7, -0.7},       // equal magnitudes: the real part leads
      {0.0, 2.5},        // a purely imaginary divisor
      {1e-3, 7.1e2},     // ratios far from 1
      {-6.02e5, 1.3e-4},
  };
  const Cplx dividends[] = {{1.0, 0.0}, {1.0, 2.0}, {-0.1, 0.3},
                            {1e5, -1e-5}, {0.0, -0.0}};
  for (const Cplx& b : divisors) {
    const SmithDivisor dv(b);
    for (const Cplx& a : dividends) {
      const Cplx want = smith(a, b);
      const std::string what = "(" + std::to_string(a.re) + ", " +
                               std::to_string(a.im) + ") / (" +
                               std::to_string(b.re) + ", " +
                               std::to_string(b.im) + ")";
      EXPECT_TRUE(same_bits(cdiv(a, b), want)) << what;
      EXPECT_TRUE(same_bits(dv.divide(a), want)) << what;
    }
  }
}

// Where Smith's algorithm and the textbook formula (a b*)/|b|^2 round
// differently, the division is Smith's.
TEST(SmithDivision, NotTheTextbookFormula) {
  const Cplx a{1.0, 1.0}, b{1.0, 3.0};
  const Cplx q = cdiv(a, b);
  const double d = b.re * b.re + b.im * b.im;
  const Cplx textbook{(a.re * b.re + a.im * b.im) / d,
                      (a.im * b.re - a.re * b.im) / d};
  EXPECT_TRUE(same_bits(q, smith(a, b)));
  EXPECT_FALSE(same_bits(q, textbook));
}

} // namespace
} // namespace yagi::runend
