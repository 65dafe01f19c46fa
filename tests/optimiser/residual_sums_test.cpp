// The driver's sums over the residual store, several carried at once: every
// dot product and every combination has the bits of the same sum formed on
// its own, from zero over increasing index, for every count of columns
// around the block of four and for empty sums. The data mix magnitudes so
// that another order of the terms gives other bits, which the test checks
// as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "optimiser/residual_sums.hpp"

using yagi::optimiser::combine_columns;
using yagi::optimiser::dot_columns;

namespace {

constexpr int LD = 610; // rows per column of the residual store

// Values from 1e-8 to 1e8 of both signs.
std::vector<double> mixed(std::size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-8, 8);
  std::vector<double> v(n);
  for (double& x : v) x = mant(gen) * std::pow(10.0, expo(gen));
  return v;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Shape {
  int ncols, n;
};
const Shape SHAPES[] = {{0, 565}, {1, 565}, {3, 565}, {4, 565}, {5, 1},
                        {7, 610}, {8, 610}, {9, 0},   {17, 565}, {39, 571}};

TEST(ResidualSums, DotProductsHaveThePlainLoopsBits) {
  bool order_matters = false;
  for (const Shape& s : SHAPES) {
    SCOPED_TRACE(::testing::Message() << s.ncols << " columns, " << s.n << " rows");
    const std::vector<double> a = mixed(LD, 1 + s.ncols);
    const std::vector<double> cols = mixed(static_cast<std::size_t>(LD) * 41, 2 + s.ncols);
    std::vector<double> out(41, -1.0);
    dot_columns(a.data(), cols.data(), LD, s.ncols, s.n, out.data());
    for (int c = 0; c < s.ncols; ++c) {
      double plain = 0.0, reversed = 0.0;
      for (int i = 0; i < s.n; ++i) plain += a[i] * cols[c * LD + i];
      for (int i = s.n - 1; i >= 0; --i) reversed += a[i] * cols[c * LD + i];
      EXPECT_TRUE(same_bits(out[c], plain)) << "column " << c;
      order_matters = order_matters || !same_bits(plain, reversed);
    }
    EXPECT_EQ(out[s.ncols], -1.0) << "written past the last column";
  }
  EXPECT_TRUE(order_matters);
}

TEST(ResidualSums, CombinationsHaveThePlainLoopsBits) {
  bool order_matters = false;
  for (const Shape& s : SHAPES) {
    SCOPED_TRACE(::testing::Message() << s.ncols << " columns, " << s.n << " rows");
    const std::vector<double> x = mixed(41, 3 + s.ncols);
    const std::vector<double> cols = mixed(static_cast<std::size_t>(LD) * 41, 4 + s.ncols);
    std::vector<double> out(LD + 1, -1.0);
    combine_columns(x.data(), cols.data(), LD, s.ncols, s.n, out.data());
    for (int i = 0; i < s.n; ++i) {
      double plain = 0.0, reversed = 0.0;
      for (int c = 0; c < s.ncols; ++c) plain += x[c] * cols[c * LD + i];
      for (int c = s.ncols - 1; c >= 0; --c) reversed += x[c] * cols[c * LD + i];
      ASSERT_TRUE(same_bits(out[i], plain)) << "row " << i;
      order_matters = order_matters || !same_bits(plain, reversed);
    }
    EXPECT_EQ(out[s.n], -1.0) << "written past the last row";
  }
  EXPECT_TRUE(order_matters);
}

// A sum of no terms is +0, and a sum whose terms are all -0 is +0 too (0 +
// -0), as in the plain loop.
TEST(ResidualSums, EmptyAndNegativeZeroSumsArePositiveZero) {
  const double nz[4] = {-0.0, -0.0, -0.0, -0.0};
  const double one[4] = {1.0, 1.0, 1.0, 1.0};
  double out[4] = {5.0, 5.0, 5.0, 5.0};
  dot_columns(one, nz, 1, 4, 1, out);
  for (double v : out) EXPECT_TRUE(same_bits(v, 0.0));
  double row[1] = {5.0};
  combine_columns(one, nz, 1, 4, 1, row);
  EXPECT_TRUE(same_bits(row[0], 0.0));
  combine_columns(one, nz, 1, 0, 1, row);
  EXPECT_TRUE(same_bits(row[0], 0.0));
}

} // namespace
