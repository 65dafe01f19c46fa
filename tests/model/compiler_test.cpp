// The compiler's vectoriser once added the odd terms of a paired-square sum
// twice. The build turns that vectoriser off; this test keeps the shape of
// sum that was miscompiled, so that a build that loses the setting fails.
#include <gtest/gtest.h>

namespace {

double pairs[20];

__attribute__((noinline)) double paired_squares(int n) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i)
    s = s + pairs[2 * i] * pairs[2 * i] + pairs[2 * i - 1] * pairs[2 * i - 1];
  return s;
}

TEST(Compiler, PairedSquareSumIsExact) {
  for (int k = 0; k < 20; ++k) pairs[k] = k;
  // 1..8 squared: 204, exact in double precision.
  EXPECT_EQ(paired_squares(4), 204.0);
  EXPECT_EQ(paired_squares(9), 2109.0);
}

} // namespace
