// Cross-check of the optimiser's numerical routines against the reference:
// the least-squares solver and the eigen-solver on random matrices of many
// orders held in the 39 x 39 arrays (every value of the work area, used or
// not, must come out the same bits), the residual rows after an analysis,
// and the parameter moves.
// GCC 12's loop vectoriser miscompiles some sums of the form
// s = s + p[2i]*p[2i] + p[2i-1]*p[2i-1] (it adds the odd terms twice); the
// reference is evaluated as plain scalar code in source order instead.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-loop-vectorize")
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "ref_optim.hpp"
#include "solver/solver.hpp"
#include "textio/harness_hooks.hpp"
#include "xcheck_util.hpp"

namespace xcheck {
namespace {

namespace m = yagi::model;
namespace o = yagi::optimiser;

std::string ij(int i, int j) { return "(" + std::to_string(i) + "," + std::to_string(j) + ")"; }

class OptimXcheck : public ::testing::Test {
protected:
  void SetUp() override {
    m::reset_blocks();
    o::optwrk = o::Optwrk{};
  }
  void TearDown() override {
    m::reset_blocks();
    o::optwrk = o::Optwrk{};
  }
};

// Fills the whole 39 x 39 matrix, the vectors included, with values of
// mixed signs and sizes; the leading n x n part is the matrix of the case.
enum class Shape { General, Normal, Graded };

void fill(Work& w, int n, Shape shape, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double& v : w.ata) v = u(rng);
  for (double& v : w.atr) v = u(rng);
  for (double& v : w.xsol) v = u(rng);
  for (double& v : w.qrwork) v = u(rng);
  for (int& v : w.kpiv) v = -7;
  if (shape == Shape::General) return;
  // A damped normal matrix J^T J + lambda I of a Jacobian with columns of
  // very different sizes (Graded), as the driver forms them.
  std::vector<double> jac(static_cast<std::size_t>(3 * n) * n);
  for (int c = 0; c < n; ++c) {
    const double sz = shape == Shape::Graded ? std::pow(10.0, -4.0 + 8.0 * c / n) : 1.0;
    for (int r = 0; r < 3 * n; ++r) jac[c * 3 * n + r] = u(rng) * sz;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int r = 0; r < 3 * n; ++r) s += jac[(i - 1) * 3 * n + r] * jac[(j - 1) * 3 * n + r];
      w.a(i, j) = s + (i == j ? 1e-12 : 0.0);
    }
}

void to_program(Work& w) {
  for (int j = 1; j <= LD; ++j)
    for (int i = 1; i <= LD; ++i) o::optwrk.ata(i, j) = w.a(i, j);
  for (int i = 1; i <= LD; ++i) {
    o::optwrk.atr(i) = w.b(i);
    o::optwrk.xsol(i) = w.x(i);
    o::optwrk.kpiv(i) = w.p(i);
  }
  for (int i = 1; i <= 2 * LD; ++i) o::optwrk.qrwork(i) = w.d(i);
}

TEST_F(OptimXcheck, LeastSquaresGivesTheReferenceBits) {
  std::mt19937_64 rng(20240917);
  const int orders[] = {1, 2, 3, 4, 5, 7, 11, 16, 23, 31, 38, 39};
  for (Shape shape : {Shape::General, Shape::Normal, Shape::Graded}) {
    for (int n : orders) {
      Work w;
      fill(w, n, shape, rng);
      to_program(w);
      o::llsq(n);
      ASSERT_TRUE(least_squares(w, n));
      const std::string c = "order " + std::to_string(n) + " shape " +
                            std::to_string(static_cast<int>(shape));
      Diff diff("LLSQ " + c);
      for (int j = 1; j <= LD; ++j)
        for (int i = 1; i <= LD; ++i) diff.check("ATA" + ij(i, j), o::optwrk.ata(i, j), w.a(i, j));
      for (int i = 1; i <= LD; ++i) {
        diff.check("ATR" + std::to_string(i), o::optwrk.atr(i), w.b(i));
        diff.check("XSOL" + std::to_string(i), o::optwrk.xsol(i), w.x(i));
        EXPECT_EQ(o::optwrk.kpiv(i), w.p(i)) << c << " KPIV " << i;
      }
      for (int i = 1; i <= 2 * LD; ++i)
        diff.check("QRWORK" + std::to_string(i), o::optwrk.qrwork(i), w.d(i));
      EXPECT_TRUE(diff.result());
      // The pivoting does not merely follow the natural order.
      if (n >= 5 && shape == Shape::General) {
        int moved = 0;
        for (int i = 1; i <= n; ++i) moved += w.p(i) != i;
        EXPECT_GT(moved, 0) << c;
      }
    }
  }
}

// Symmetric matrices: random, graded like normal matrices, and the small
// cases whose eigenvalues tie or whose rotations are skipped.
TEST_F(OptimXcheck, EigenSolverGivesTheReferenceBits) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  struct Mx {
    std::string name;
    int n;
    std::vector<double> lower; // row by row, lower triangle with diagonal
  };
  std::vector<Mx> cases = {
      {"diagonal with ties", 4, {3, 0, 1, 0, 0, 3, 0, 0, 0, 2}},
      {"two by two", 2, {2, 1, 2}},
      {"one", 1, {5}},
      // A tridiagonal matrix with a tiny coupling: rotations of small sine.
      {"weak coupling", 3, {1, 1e-14, 2, 0, 1e-3, 3}},
  };
  for (int n : {3, 5, 8, 13, 20, 27, 39}) {
    for (int graded = 0; graded <= 1; ++graded) {
      Mx c{"random order " + std::to_string(n) + (graded ? " graded" : ""), n, {}};
      std::vector<double> sz(n + 1);
      for (int i = 1; i <= n; ++i) sz[i] = graded ? std::pow(10.0, -3.0 + 6.0 * i / n) : 1.0;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) c.lower.push_back(u(rng) * sz[i] * sz[j]);
      cases.push_back(c);
    }
  }
  for (const Mx& c : cases) {
    Work w;
    for (double& v : w.evec) v = u(rng) * 100; // junk above the diagonal and beyond n
    for (double& v : w.scal) v = u(rng);
    for (double& v : w.esub) v = u(rng);
    int k = 0;
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= i; ++j) w.z(i, j) = c.lower[k++];
    for (int j = 1; j <= LD; ++j)
      for (int i = 1; i <= LD; ++i) o::optwrk.evec(i, j) = w.z(i, j);
    for (int i = 1; i <= LD; ++i) {
      o::optwrk.scal(i) = w.sc(i);
      o::optwrk.esub(i) = w.e(i);
    }
    m::scalrs.nnpar = c.n;
    o::solve();
    ASSERT_TRUE(eigen(w, c.n)) << c.name;
    Diff diff("SOLVE " + c.name);
    for (int j = 1; j <= LD; ++j)
      for (int i = 1; i <= LD; ++i) diff.check("EVEC" + ij(i, j), o::optwrk.evec(i, j), w.z(i, j));
    for (int i = 1; i <= LD; ++i) {
      diff.check("SCAL" + std::to_string(i), o::optwrk.scal(i), w.sc(i));
      diff.check("ESUB" + std::to_string(i), o::optwrk.esub(i), w.e(i));
    }
    EXPECT_TRUE(diff.result());
    for (int i = 2; i <= c.n; ++i) EXPECT_LE(w.sc(i - 1), w.sc(i)) << c.name;
  }
}

// The residual rows after an analysis, the values and their changes, for a
// single antenna and stacks with one pair of impedance rows per feed.
TEST_F(OptimXcheck, ResidualsGiveTheReferenceBits) {
  struct Rc {
    const char* name;
    Design d;
    Merit w;
  };
  const Rc cases[] = {
      {"single", make_design({0.0, 2.0, 4.5}, {5.3, 5.0, 4.7}, {0.01, 0.01, 0.01}, 3.0, {0.0}, {0.0}, 14.175),
       {1.0, 0.1, 1.0, 0.01, 50.0}},
      {"stack of two", make_design({0.0, 0.4, 0.7, 1.15, 1.7}, {0.51, 0.492, 0.462, 0.456, 0.45},
                                   {0.004, 0.004, 0.004, 0.004, 0.004}, 2.0, {0.0, 0.0}, {-0.5, 0.5}, 144.3),
       {2.5, 0.3, 0.7, 0.02, 28.0}},
      {"stack of four, a weight of 0",
       make_design({0.0, 0.3, 0.55}, {0.51, 0.49, 0.465}, {0.005, 0.004, 0.004}, 2.1,
                   {0.0, 1.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0}, 144.0),
       {0.0, 0.1, 1.0, 0.05, 75.0}},
  };
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Rc& c : cases) {
    load(c.d);
    m::weight.effwei = c.w.effwei;
    m::weight.zwei = c.w.zwei;
    m::weight.bkwei = c.w.bkwei;
    m::weight.xzwei = c.w.xzwei;
    m::weight.znom = c.w.znom;
    yagi::solver::weical();
    yagi::solver::yagber();
    Analysis a;
    analyse(c.d, weights(c.d), a);

    std::vector<double> res0(611), ref(611);
    for (int i = 1; i <= 610; ++i) res0[i] = m::patres.res0(i) = u(rng);
    // Changes against RES0 into a Jacobian column.
    o::movres(&m::patres.dres(1, 3), 1, 0);
    const ResidualOut r1 = residuals(c.d, a, c.w, res0, 1, ref);
    Diff diff(std::string("MOVRES ") + c.name);
    ASSERT_EQ(m::scalrs.nres, r1.nres);
    EXPECT_EQ(r1.nres, 563 + 2 * c.d.nant);
    for (int i = 1; i <= r1.nres; ++i)
      diff.check("change row " + std::to_string(i), m::patres.dres(i, 3), ref[i]);
    diff.check("RESNRM", m::scalrs.resnrm, r1.resnrm);
    diff.check("ZRE", m::scalrs.zre, r1.zre);
    diff.check("ZIM", m::scalrs.zim, r1.zim);
    // The values themselves into RES0.
    o::movres(&m::patres.res0(1), 0, 0);
    const ResidualOut r0 = residuals(c.d, a, c.w, res0, 0, res0);
    for (int i = 1; i <= r0.nres; ++i)
      diff.check("row " + std::to_string(i), m::patres.res0(i), res0[i]);
    diff.check("RESNRM", m::scalrs.resnrm, r0.resnrm);
    EXPECT_TRUE(diff.result());
    EXPECT_TRUE(same(r0.resnrm, r1.resnrm));
  }
}

TEST_F(OptimXcheck, ParameterMovesGiveTheReferenceBits) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Design d = make_design({0.0, 0.3, 0.55, 0.9, 1.3, 1.75}, {0.51, 0.49, 0.465, 0.46, 0.455, 0.45},
                         {0.004, 0.004, 0.004, 0.004, 0.004, 0.004}, 3.0, {0.0}, {0.0}, 144.3);
  load(d);
  m::scalrs.nnpar = 11;
  Work w;
  for (int j = 0; j <= LD; ++j)
    for (int k = 1; k <= LD; ++k) o::optwrk.pdir(k, j) = w.dir(k, j) = u(rng) * (j == 0 ? 2e-5 : 1.0);
  for (int j = 1; j <= LD; ++j) o::optwrk.scal(j) = w.sc(j) = u(rng);
  const struct {
    int jdir;
    double amul;
  } moves[] = {{1, 1.0}, {1, -1.0}, {7, 0.37}, {11, -123.456}, {4, 1e-3}, {11, 123.456}};
  for (const auto& mv : moves) {
    o::parste(mv.jdir, mv.amul);
    move(d, w, mv.jdir, mv.amul);
    Diff diff("PARSTE " + std::to_string(mv.jdir));
    for (int i = 1; i <= d.nelem; ++i) {
      diff.check("ELEN" + std::to_string(i), m::eltab.elen(i), d.elen[i]);
      diff.check("EPOS" + std::to_string(i), m::eltab.epos(i), d.epos[i]);
    }
    EXPECT_TRUE(diff.result());
  }
  EXPECT_EQ(m::eltab.epos(1), 0.0); // element 1 never moves
}

} // namespace
} // namespace xcheck
