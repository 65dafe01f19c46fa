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

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Shape {
  int ncols, n;
};
const Shape SHAPES[] = {{0, 565}, {1, 565}, {3, 565}, {4, 565}, {5, 1},
                        {7, 610}, {8, 610}, {9, 0},   {17, 565}, {39, 571}};

// The two kernels as sums: output o of a shape is the sum over t of
// term(o, t), t increasing, with v the vector and col(c) the columns.
struct Kernel {
  const char* name;
  void (*run)(const double*, const double*, int, int, int, double*);
  bool sums_over_columns; // combine_columns: one output per row
};
const Kernel KERNELS[] = {{"dot_columns", dot_columns, false},
                          {"combine_columns", combine_columns, true}};

TEST(ResidualSums, EverySumHasThePlainLoopsBits) {
  for (const Kernel& k : KERNELS) {
    bool order_matters = false;
    for (const Shape& s : SHAPES) {
      SCOPED_TRACE(::testing::Message() << k.name << ", " << s.ncols
                                        << " columns, " << s.n << " rows");
      const std::vector<double> v = mixed(LD, 1 + s.ncols);
      const std::vector<double> cols =
          mixed(static_cast<std::size_t>(LD) * 41, 2 + s.ncols);
      const int outputs = k.sums_over_columns ? s.n : s.ncols;
      const int terms = k.sums_over_columns ? s.ncols : s.n;
      auto term = [&](int o, int t) {
        return k.sums_over_columns ? v[t] * cols[t * LD + o]
                                   : v[t] * cols[o * LD + t];
      };
      std::vector<double> out(LD + 1, -1.0);
      k.run(v.data(), cols.data(), LD, s.ncols, s.n, out.data());
      for (int o = 0; o < outputs; ++o) {
        double plain = 0.0, reversed = 0.0;
        for (int t = 0; t < terms; ++t) plain += term(o, t);
        for (int t = terms - 1; t >= 0; --t) reversed += term(o, t);
        ASSERT_TRUE(same_bits(out[o], plain)) << "sum " << o;
        order_matters = order_matters || !same_bits(plain, reversed);
      }
      EXPECT_EQ(out[outputs], -1.0) << "written past the last sum";
    }
    EXPECT_TRUE(order_matters) << k.name;
  }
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
