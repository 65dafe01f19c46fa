// SOLVE: all eigenvalues and eigenvectors of the real symmetric matrix of
// order NNPAR held in the lower triangle of EVEC (39 rows per column).
// Householder reduction to tridiagonal form with the transformations
// accumulated (tred2), then the QL algorithm with explicit shifts (tql2),
// then a selection sort into ascending order. Leaves the eigenvalues in
// SCAL(1..N) and the unit eigenvectors in the columns of EVEC; ESUB is
// work space. An eigenvalue that needs more than 30 iterations ends the run
// with a console message (status 0).
#include <cmath>

#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::optimiser {

namespace {

// Below this a row's transformation, and its accumulation, is left out: a
// double-precision value, not a widened single-precision one.
constexpr double EIGTOL = 1.0E-55;
// Relative tolerance of convergence; rotations with a smaller sine are left
// out.
constexpr double EIGEPS = model::EIGEN_RELATIVE_TOL;
constexpr int MAXIT = 30; // iterations per eigenvalue before the failure

using Matrix = decltype(Optwrk::evec);
using Vector = decltype(Optwrk::scal);

// Householder reduction of z to tridiagonal form, last row first: d(i)
// receives the scale H of row i's transformation (0 where it is left out),
// e(i) the off-diagonal, and the part of z above the diagonal the scaled
// Householder vectors.
void reduce_to_tridiagonal(Matrix& z, Vector& d, Vector& e, int n) {
  double f, g, h, hh;
  for (int i = n; i >= 2; --i) {
    int l = i - 2;
    f = z(i, i - 1);
    g = 0.0;
    for (int k = 1; k <= l; ++k) g += z(i, k) * z(i, k);
    if (g < EIGTOL) {
      e(i) = f;
      h = 0.0;
    } else {
      l = i - 1;
      h = g + f * f;
      g = runend::fsqrt(h);
      if (f >= 0.0) g = -g;
      e(i) = g;
      h = h - f * g;
      z(i, i - 1) = f - g;
      f = 0.0;
      for (int j = 1; j <= l; ++j) {
        z(j, i) = z(i, j) / h;
        g = 0.0;
        for (int k = 1; k <= j; ++k) g += z(i, k) * z(j, k);
        for (int k = j + 1; k <= l; ++k) g += z(i, k) * z(k, j);
        e(j) = g / h;
        f = f + g * z(j, i);
      }
      hh = f / h / 2.0;
      for (int j = 1; j <= l; ++j) {
        f = z(i, j);
        g = e(j) - hh * f;
        e(j) = g;
        for (int k = 1; k <= j; ++k) z(j, k) = z(j, k) - f * e(k) - g * z(i, k);
      }
    }
    d(i) = h;
  }
  if (n >= 1) {
    d(1) = 0.0;
    e(1) = 0.0;
  }
}

// The transformations accumulated into z, which becomes the orthogonal
// matrix of the reduction; d receives the diagonal of the tridiagonal form.
void accumulate_transformations(Matrix& z, Vector& d, int n) {
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (std::fabs(d(i)) >= EIGTOL && l >= 1) {
      for (int j = 1; j <= l; ++j) {
        double g = 0.0;
        for (int k = 1; k <= l; ++k) g += z(i, k) * z(k, j);
        for (int k = 1; k <= l; ++k) z(k, j) = z(k, j) - g * z(k, i);
      }
    }
    d(i) = z(i, i);
    z(i, i) = 1.0;
    for (int j = 1; j <= l; ++j) {
      z(i, j) = 0.0;
      z(j, i) = 0.0;
    }
  }
}

[[noreturn]] void diagonalisation_failed() {
  static const textio::Layout L_FAIL(R"((" ERROR: DIAGONALIZATION FAILED"))");
  textio::write(textio::CH_CONSOLE, L_FAIL, {});
  runend::stop();
}

// QL iteration with explicit shifts on the tridiagonal form (diagonal d,
// off-diagonal e(2..n)), the rotations applied to the columns of z: d ends
// as the eigenvalues, z as the eigenvectors, in no particular order.
void ql_iterate(Matrix& z, Vector& d, Vector& e, int n) {
  double f, g, h, b, p, r, c, s;
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  if (n >= 1) e(n) = 0.0;
  b = 0.0;
  f = 0.0;
  for (int l = 1; l <= n; ++l) {
    int j = 0;
    h = EIGEPS * (std::fabs(d(l)) + std::fabs(e(l)));
    if (h > b) b = h;
    int m = l;
    while (m < n && std::fabs(e(m)) > b) ++m; // e(n) is 0
    if (m > l) {
      do {
        if (j >= MAXIT) diagonalisation_failed();
        ++j;
        // Shift.
        p = (d(l + 1) - d(l)) / e(l) / 2.0;
        r = runend::fsqrt(p * p + 1.0);
        if (p < 0.0) {
          p = p - r;
        } else {
          p = p + r;
        }
        h = d(l) - e(l) / p;
        for (int i = l; i <= n; ++i) d(i) = d(i) - h;
        f = f + h;
        // Sweep from m-1 up to l.
        p = d(m);
        c = 1.0;
        s = 0.0;
        for (int i = m - 1; i >= l; --i) {
          g = c * e(i);
          h = c * p;
          if (std::fabs(p) < std::fabs(e(i))) {
            c = p / e(i);
            r = runend::fsqrt(c * c + 1.0);
            e(i + 1) = s * e(i) * r;
            s = 1.0 / r;
            c = c / r;
          } else {
            c = e(i) / p;
            r = runend::fsqrt(c * c + 1.0);
            e(i + 1) = s * p * r;
            s = c / r;
            c = 1.0 / r;
          }
          p = c * d(i) - s * g;
          d(i + 1) = h + s * (c * g + s * d(i));
          if (std::fabs(s) >= EIGEPS) {
            for (int k = 1; k <= n; ++k) {
              h = z(k, i + 1);
              z(k, i + 1) = s * z(k, i) + c * h;
              z(k, i) = c * z(k, i) - s * h;
            }
          }
        }
        e(l) = s * p;
        d(l) = c * p;
      } while (std::fabs(e(l)) > b);
    }
    d(l) = d(l) + f;
  }
}

// Selection sort of d into ascending order, the columns of z exchanged with
// their values; of equal values the first one found stays.
void sort_ascending(Matrix& z, Vector& d, int n) {
  if (n <= 1) return;
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    double p = d(i);
    for (int j = i + 1; j <= n; ++j) {
      if (d(j) < p) {
        k = j;
        p = d(j);
      }
    }
    if (k != i) {
      d(k) = d(i);
      d(i) = p;
      for (int row = 1; row <= n; ++row) {
        const double t = z(row, i);
        z(row, i) = z(row, k);
        z(row, k) = t;
      }
    }
  }
}

} // namespace

void solve() {
  runend::RoutineScope scope("SOLVE");
  auto& z = optwrk.evec;
  auto& d = optwrk.scal;
  auto& e = optwrk.esub;
  const int n = model::scalrs.nnpar;
  YAGI_CHECK_INDEX(n >= 0 && n <= NPARMX); // the order of EVEC, SCAL, ESUB
  reduce_to_tridiagonal(z, d, e, n);
  accumulate_transformations(z, d, n);
  ql_iterate(z, d, e, n);
  sort_ascending(z, d, n);
}

} // namespace yagi::optimiser
