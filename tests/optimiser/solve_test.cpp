// Symmetric eigen-solver: small matrices whose eigenvalues and vectors are
// known (order one, a diagonal sorted by exchanges, a 2 x 2), the
// independence from the upper triangle, and random symmetric matrices of every order with
// elements of widely different sizes (A v = lambda v, orthonormal columns,
// ascending values).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"

using namespace yagi::optimiser;
using yagi::model::scalrs;

namespace {

void start(int n) {
  optwrk = Optwrk{};
  scalrs.nnpar = n;
}

} // namespace

TEST(Solve, OrderOne) {
  start(1);
  optwrk.evec(1, 1) = -2.5;
  solve();
  EXPECT_EQ(optwrk.scal(1), -2.5);
  EXPECT_EQ(optwrk.evec(1, 1), 1.0);
}

// No transformation and no iteration: the values sort by exchanges, so the
// two equal values end in the reverse of their input order.
TEST(Solve, DiagonalSortsByExchanges) {
  start(4);
  const double diag[4] = {3, 1, 3, 2};
  for (int i = 1; i <= 4; ++i) optwrk.evec(i, i) = diag[i - 1];
  solve();
  const double want[4] = {1, 2, 3, 3};
  const int axis[4] = {2, 4, 3, 1};
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(optwrk.scal(j), want[j - 1]) << j;
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(optwrk.evec(k, j), k == axis[j - 1] ? 1.0 : 0.0) << k << "," << j;
  }
}

TEST(Solve, TwoByTwo) {
  start(2);
  optwrk.evec(1, 1) = 2.0;
  optwrk.evec(2, 1) = 1.0;
  optwrk.evec(1, 2) = 1.0;
  optwrk.evec(2, 2) = 2.0;
  solve();
  const double c = 1.0 / std::sqrt(2.0);
  EXPECT_NEAR(optwrk.scal(1), 1.0, 1e-15);
  EXPECT_NEAR(optwrk.scal(2), 3.0, 1e-15);
  EXPECT_NEAR(optwrk.evec(1, 1), c, 1e-15);
  EXPECT_NEAR(optwrk.evec(2, 1), -c, 1e-15);
  EXPECT_NEAR(optwrk.evec(1, 2), c, 1e-15);
  EXPECT_NEAR(optwrk.evec(2, 2), c, 1e-15);
}

// Random symmetric matrices of every order; the elements span many orders
// of magnitude (as the normal matrices of a Jacobian do). Garbage above the
// diagonal must not change a single bit of the results.
TEST(Solve, RandomSymmetricEveryOrder) {
  std::mt19937_64 gen(777);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> ex(-6, 6);
  for (int n = 1; n <= NPARMX; ++n) {
    std::vector<double> a(static_cast<std::size_t>(n * n));
    auto A = [&](int i, int j) -> double& {
      return a[static_cast<std::size_t>((i - 1) + (j - 1) * n)];
    };
    std::vector<double> sc(n + 1);
    for (int i = 1; i <= n; ++i) sc[i] = std::ldexp(1.0, ex(gen));
    for (int j = 1; j <= n; ++j)
      for (int i = j; i <= n; ++i) A(i, j) = A(j, i) = u(gen) * sc[i] * sc[j];
    // The Frobenius norm bounds the largest eigenvalue; the convergence
    // test leaves off-diagonal terms of about 1e-12 of it.
    double fro = 0.0;
    for (double v : a) fro += v * v;
    fro = std::sqrt(fro);

    start(n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) optwrk.evec(i, j) = A(i, j);
    solve();
    const Optwrk first = optwrk;

    start(n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        optwrk.evec(i, j) = (i >= j) ? A(i, j) : 1.0e30 * (i + j);
    solve();
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(optwrk.scal(j), first.scal(j)) << "n=" << n;
      for (int i = 1; i <= n; ++i)
        EXPECT_EQ(optwrk.evec(i, j), first.evec(i, j)) << "n=" << n;
    }

    for (int j = 1; j <= n; ++j) {
      if (j > 1) {
        EXPECT_LE(optwrk.scal(j - 1), optwrk.scal(j)) << "n=" << n;
      }
      for (int i = 1; i <= n; ++i) {
        double r = -optwrk.scal(j) * optwrk.evec(i, j);
        for (int k = 1; k <= n; ++k) r += A(i, k) * optwrk.evec(k, j);
        EXPECT_LT(std::fabs(r), 1e-12 * fro) << "n=" << n << " j=" << j;
      }
      for (int k = j; k <= n; ++k) {
        double dot = 0.0;
        for (int i = 1; i <= n; ++i) dot += optwrk.evec(i, j) * optwrk.evec(i, k);
        EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, 1e-13) << "n=" << n;
      }
    }
    // Rows and columns beyond the order are left alone.
    if (n < NPARMX) {
      EXPECT_EQ(optwrk.evec(n + 1, 1), 0.0);
      EXPECT_EQ(optwrk.evec(1, n + 1), 0.0);
      EXPECT_EQ(optwrk.scal(n + 1), 0.0);
    }
  }
}
