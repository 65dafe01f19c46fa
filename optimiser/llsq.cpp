// LLSQ: least-squares solution of a square system A x = b (Businger and
// Golub). A (ATA, 39 rows per column) is factored in place as A P = Q R by
// Householder reflections with column pivoting on the largest remaining
// column norm; b (ATR) is replaced by Q^T b; then R z = Q^T b is solved by
// back substitution, undoing the column exchanges on the way, into XSOL.
// Left behind: the Householder vectors in the columns of ATA on and below
// the diagonal, R above it, the downdated squared column norms in
// QRWORK(1..N), the diagonal of R in QRWORK(N+1..2N) and the exchange of
// step I in KPIV(I). No rank test: every pivot is used as it is.
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::optimiser {

void llsq(int n) {
  runend::RoutineScope scope("LLSQ");
  auto& a = optwrk.ata;
  auto& b = optwrk.atr;
  auto& x = optwrk.xsol;
  auto& d = optwrk.qrwork;
  auto& p = optwrk.kpiv;
  YAGI_CHECK_INDEX(n >= 0 && n <= NPARMX); // the order of every table here

  // Squared column norms and the first pivot (lowest column of largest norm).
  double big = 0.0;
  int k = 1;
  for (int i = 1; i <= n; ++i) {
    p(i) = i;
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += a(j, i) * a(j, i);
    d(i) = s;
    if (d(i) - big > 0.0) {
      big = d(i);
      k = i;
    }
  }
  if (!(big > 0.0)) {
    static const textio::Layout L_ZERO(R"(("  MATRIX IS ZERO"))");
    textio::write(textio::CH_CONSOLE, L_ZERO, {});
    return;
  }
  double sigma = runend::fsqrt(big);

  for (int i = 1; i <= n; ++i) {
    // Exchange rows i..n of the pivot column with column i; the rows above
    // stay in place, which the back substitution relies on.
    if (k != i) {
      const double t = d(i);
      d(i) = d(k);
      d(k) = t;
      for (int j = i; j <= n; ++j) {
        const double u = a(j, i);
        a(j, i) = a(j, k);
        a(j, k) = u;
      }
    }
    if (i > 1) {
      double s = 0.0;
      for (int j = i; j <= n; ++j) s += a(j, i) * a(j, i);
      sigma = runend::fsqrt(s);
    }
    if (a(i, i) < 0.0) sigma = -sigma;
    p(i) = k;
    const double t = a(i, i) + sigma;
    a(i, i) = t;
    const double beta = 1.0 / (t * sigma);
    d(n + i) = -sigma;

    // Reflect the remaining columns and pick the next pivot from the
    // downdated norms.
    if (i < n) {
      big = 0.0;
      k = i + 1;
      for (int m = i + 1; m <= n; ++m) {
        double s = 0.0;
        for (int j = i; j <= n; ++j) s += a(j, i) * a(j, m);
        s = beta * s;
        for (int j = i; j <= n; ++j) a(j, m) = a(j, m) - s * a(j, i);
        // Downdated, not recomputed: the pivots (so the results) depend on it.
        d(m) = d(m) - a(i, m) * a(i, m);
        if (d(m) - big > 0.0) {
          big = d(m);
          k = m;
        }
      }
    }

    // Reflect the right-hand side.
    double s = 0.0;
    for (int j = i; j <= n; ++j) s += a(j, i) * b(j);
    s = beta * s;
    for (int j = i; j <= n; ++j) b(j) = b(j) - s * a(j, i);
  }

  // Back substitution; after row i the exchange of step i is undone.
  x(n) = b(n) * (1.0 / d(2 * n));
  for (int i = n - 1; i >= 1; --i) {
    double s = b(i);
    for (int j = i + 1; j <= n; ++j) s = s - a(i, j) * x(j);
    x(i) = x(p(i));
    x(p(i)) = s * (1.0 / d(n + i));
  }
}

} // namespace yagi::optimiser
