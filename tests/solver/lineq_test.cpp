// LINEQ: small matrices with exact inverses, the pivot rule, bit-for-bit
// agreement of the column-by-column elimination with the reference's
// row-by-row sweep (pivot search with both moduli formed afresh, exchange
// and scaling, then row by row elimination), and the inverse of a full
// 108-unknown impedance matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "crosscheck/ref_solver.hpp"
#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "solver_setup.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;
using namespace solver_test;

namespace {

// Loads a matrix given by rows into ZMAT.
void load(int n, const std::vector<Cplx>& rows) {
  anthdr.nunk = n;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      zmat(i, j) = rows[static_cast<unsigned>((i - 1) * n + (j - 1))];
}

void expect_same_as_reference(const char* what) {
  SCOPED_TRACE(what);
  const int n = anthdr.nunk;
  std::vector<Cplx> ref(zwork.zmat.begin(), zwork.zmat.begin() + n * n);
  std::vector<int> ipiv;
  xcheck::invert(n, ref, ipiv);
  yagi::solver::lineq();
  for (int k = 0; k < n * n; ++k)
    ASSERT_EQ(zwork.zmat[static_cast<unsigned>(k)], ref[static_cast<unsigned>(k)])
        << "flat " << k;
  for (int r = 1; r <= n; ++r) EXPECT_EQ(zwork.ipiv(r), r);
}

} // namespace

TEST(Lineq, SmallMatricesWithExactInverses) {
  struct Case {
    const char* what;
    int n;
    std::vector<Cplx> a, inv; // by rows
  };
  const Cplx O{0, 0}, I1{1, 0};
  const Case cases[] = {
      {"2j", 1, {{0, 2}}, {{0, -0.5}}},
      // Rows ((0, 2), (4, 0)): the pivot of column 1 is in row 2.
      {"pivot in row 2", 2, {O, {2, 0}, {4, 0}, O}, {O, {0.25, 0}, {0.5, 0}, O}},
      {"cyclic permutation", 3, {O, O, I1, I1, O, O, O, I1, O},
       {O, I1, O, O, O, I1, I1, O, O}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_blocks();
    load(c.n, c.a);
    yagi::solver::lineq();
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= c.n; ++j)
        EXPECT_EQ(zmat(i, j), c.inv[static_cast<unsigned>((i - 1) * c.n + j - 1)])
            << i << "," << j;
    for (int r = 1; r <= c.n; ++r) EXPECT_EQ(zwork.ipiv(r), r);
  }
}

TEST(Lineq, OrderZeroTouchesNothing) {
  reset_blocks();
  zwork.zmat[0] = Cplx{3, 4};
  zwork.ipiv(1) = 77;
  anthdr.nunk = 0;
  yagi::solver::lineq();
  EXPECT_EQ(zwork.zmat[0], (Cplx{3, 4}));
  EXPECT_EQ(zwork.ipiv(1), 77);
}

// Column-by-column elimination gives the bits of the row-by-row sweep.
TEST(Lineq, SameBitsAsRowByRowSweep) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {1, 2, 3, 5, 8, 17, 40}) {
    reset_blocks();
    anthdr.nunk = n;
    for (int k = 0; k < n * n; ++k) zwork.zmat[static_cast<unsigned>(k)] = Cplx{u(rng), u(rng)};
    expect_same_as_reference("random");
  }
  // Candidates of equal modulus 1, -1, j: the first stays the pivot.
  reset_blocks();
  load(3, {Cplx{1, 0}, Cplx{0.5, 0.1}, Cplx{0.2, 0}, Cplx{-1, 0}, Cplx{0.3, 0},
           Cplx{0, 0.7}, Cplx{0, 1}, Cplx{0.1, 0.1}, Cplx{2, 0}});
  expect_same_as_reference("equal moduli");
  // A full impedance matrix of 108 unknowns.
  stack_18x2();
  yagi::solver::geom();
  yagi::solver::calz();
  expect_same_as_reference("18 x 2 stack");
}

// A * A^-1 = I for the impedance matrix of 18 antennas of 2 elements.
TEST(Lineq, InverseOfFullImpedanceMatrix) {
  stack_18x2();
  yagi::solver::geom();
  yagi::solver::calz();
  const int n = anthdr.nunk;
  ASSERT_EQ(n, 108);
  const std::vector<Cplx> a(zwork.zmat.begin(), zwork.zmat.begin() + n * n);
  yagi::solver::lineq();
  double worst = 0.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      double re = 0, im = 0;
      for (int l = 1; l <= n; ++l) {
        const Cplx x = a[static_cast<unsigned>((i - 1) + (l - 1) * n)];
        const Cplx y = zmat(l, j);
        re += x.re * y.re - x.im * y.im;
        im += x.re * y.im + x.im * y.re;
      }
      if (i == j) re -= 1.0;
      worst = std::max(worst, std::hypot(re, im));
    }
  }
  EXPECT_LT(worst, 1e-9);
  // The inverse of the symmetric matrix is symmetric within rounding.
  double asym = 0.0, big = 0.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const Cplx p = zmat(i, j), q = zmat(j, i);
      asym = std::max(asym, std::hypot(p.re - q.re, p.im - q.im));
      big = std::max(big, std::hypot(p.re, p.im));
    }
  }
  EXPECT_LT(asym, 1e-10 * big);
}

// A zero column: the first division by the pivot is a complex division by
// zero, reported as a fault (status 4).
TEST(LineqDeathTest, ZeroColumnIsAFault) {
  EXPECT_EXIT(
      {
        yagi::runend::install_fault_handlers();
        reset_blocks();
        load(3, {Cplx{1, 0}, Cplx{0, 0}, Cplx{2, 0}, Cplx{3, 0}, Cplx{0, 0},
                 Cplx{1, 1}, Cplx{0, 2}, Cplx{0, 0}, Cplx{5, 0}});
        yagi::solver::lineq();
        std::_Exit(3);
      },
      testing::ExitedWithCode(4), "LINEQ");
}
