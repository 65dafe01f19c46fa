// Least-squares solver: small systems solved exactly, with the pivots and
// the work values left behind, the zero matrix, the singular matrix that
// ends the run, and random non-singular systems of every order held in the
// 39 x 39 array.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "runend/fault.hpp"
#include "support/console.hpp"

using namespace yagi::optimiser;

namespace {

void clear_work() { optwrk = Optwrk{}; }

} // namespace

TEST(Llsq, OrderOneNegativeElement) {
  clear_work();
  optwrk.ata(1, 1) = -4.0;
  optwrk.atr(1) = 2.0;
  llsq(1);
  EXPECT_EQ(optwrk.xsol(1), -0.5);
  EXPECT_EQ(optwrk.ata(1, 1), -8.0);
  EXPECT_EQ(optwrk.atr(1), -2.0);
  EXPECT_EQ(optwrk.qrwork(1), 16.0);
  EXPECT_EQ(optwrk.qrwork(2), 4.0);
  EXPECT_EQ(optwrk.kpiv(1), 1);
}

// Two equal largest norms: the lower-numbered column is the first pivot.
TEST(Llsq, OrderThreeDiagonalPivotsAndWorkValues) {
  clear_work();
  optwrk.ata(1, 1) = 1.0;
  optwrk.ata(2, 2) = 2.0;
  optwrk.ata(3, 3) = 2.0;
  for (int i = 1; i <= 3; ++i) optwrk.atr(i) = 1.0;
  optwrk.xsol(1) = 99.0; // old contents play no part
  llsq(3);
  EXPECT_EQ(optwrk.xsol(1), 1.0);
  EXPECT_EQ(optwrk.xsol(2), 0.5);
  EXPECT_EQ(optwrk.xsol(3), 0.5);
  EXPECT_EQ(optwrk.kpiv(1), 2);
  EXPECT_EQ(optwrk.kpiv(2), 3);
  EXPECT_EQ(optwrk.kpiv(3), 3);
  const double qr[6] = {4, 4, 1, -2, -2, -1};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(optwrk.qrwork(i), qr[i - 1]) << i;
  // Nothing beyond the order is touched.
  EXPECT_EQ(optwrk.qrwork(7), 0.0);
  EXPECT_EQ(optwrk.xsol(4), 0.0);
}

TEST(Llsq, ZeroMatrixReportsAndLeavesEverythingElse) {
  clear_work();
  for (int i = 1; i <= 3; ++i) {
    optwrk.atr(i) = i;
    optwrk.xsol(i) = 10.0 * i;
    optwrk.qrwork(i) = 7.0;
  }
  const std::string out = support::console_output([] { llsq(3); });
  EXPECT_EQ(out, "\r\n MATRIX IS ZERO");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(optwrk.atr(i), i);
    EXPECT_EQ(optwrk.xsol(i), 10.0 * i);
    EXPECT_EQ(optwrk.kpiv(i), i);
    EXPECT_EQ(optwrk.qrwork(i), 0.0);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(optwrk.ata(i, j), 0.0);
  }
}

TEST(Llsq, OrderZeroReportsAndWritesNothing) {
  clear_work();
  optwrk.xsol(1) = 5.0;
  optwrk.kpiv(1) = 9;
  const std::string out = support::console_output([] { llsq(0); });
  EXPECT_EQ(out, "\r\n MATRIX IS ZERO");
  EXPECT_EQ(optwrk.xsol(1), 5.0);
  EXPECT_EQ(optwrk.kpiv(1), 9);
  EXPECT_EQ(optwrk.qrwork(1), 0.0);
}

// Column 1 passes its step; the second pivot column is all zero, so the
// reflector divides by zero and the run ends with the arithmetic report.
TEST(LlsqDeath, SingularMatrixEndsWithFaultReport) {
  EXPECT_EXIT(
      {
        yagi::runend::install_fault_handlers();
        clear_work();
        optwrk.ata(1, 1) = 1.0;
        optwrk.atr(1) = 1.0;
        llsq(2);
      },
      testing::ExitedWithCode(4), "in LLSQ");
}

// Random systems of every order, the matrix held in the 39-row array.
// Columns are scaled by widely different factors so that the pivot order
// departs from the natural one; a column exchange that moved the rows above
// the pivot, or a back substitution that did not undo the exchanges, gives
// residuals far above rounding.
TEST(Llsq, RandomSystemsEveryOrderSolveToRounding) {
  std::mt19937_64 gen(20240917);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int scaled = 0; scaled <= 1; ++scaled) {
    for (int n = 1; n <= NPARMX; ++n) {
      clear_work();
      std::vector<double> a(static_cast<std::size_t>(n * n)), b(n);
      for (int j = 0; j < n; ++j) {
        const double cs = scaled ? std::ldexp(1.0, (j * 7) % 11 - 5) : 1.0;
        for (int i = 0; i < n; ++i) {
          a[static_cast<std::size_t>(i + j * n)] = u(gen) * cs;
          optwrk.ata(i + 1, j + 1) = a[static_cast<std::size_t>(i + j * n)];
        }
      }
      for (int i = 0; i < n; ++i) optwrk.atr(i + 1) = b[i] = u(gen);
      llsq(n);
      double anorm = 0.0, xnorm = 0.0, rmax = 0.0;
      for (int i = 0; i < n; ++i) {
        double r = -b[i], rowsum = 0.0;
        for (int j = 0; j < n; ++j) {
          r += a[static_cast<std::size_t>(i + j * n)] * optwrk.xsol(j + 1);
          rowsum += std::fabs(a[static_cast<std::size_t>(i + j * n)]);
        }
        anorm = std::max(anorm, rowsum);
        xnorm = std::max(xnorm, std::fabs(optwrk.xsol(i + 1)));
        rmax = std::max(rmax, std::fabs(r));
      }
      EXPECT_LT(rmax, 1e-13 * (anorm * xnorm + 1.0)) << "n=" << n;
      bool natural = true;
      for (int i = 1; i <= n; ++i) {
        EXPECT_GE(optwrk.kpiv(i), i);
        EXPECT_LE(optwrk.kpiv(i), n);
        if (optwrk.kpiv(i) != i) natural = false;
      }
      EXPECT_EQ(optwrk.kpiv(n), n);
      if (n >= 4) {
        EXPECT_FALSE(natural) << "n=" << n;
      }
    }
  }
}
