// LINEQ: replaces ZMAT (order NUNK, packed column by column with leading
// dimension NUNK) by its inverse in place: Gauss-Jordan elimination on
// complex numbers with row pivoting on the largest modulus (the first of
// equal moduli wins), the row exchanges recorded in IPIV and undone at the
// end as column exchanges. No singularity test: a zero pivot is a complex
// division by zero. IPIV ends as the identity.
//
// The elimination runs column by column (for the cache): for each column J
// and each row I other than K, A(I,J) -= A(I,K)*A(K,J). Every entry gets the
// same operations as in a row-by-row sweep, so the bits are the same; column
// K, which holds the factors, is updated last.
#include <algorithm>

#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "textio/fault.hpp"
#include "textio/fpmath.hpp"

namespace yagi::solver {

using namespace yagi::model;

void lineq() {
  textio::RoutineScope scope("LINEQ");
  const int n = anthdr.nunk;
  if (n <= 0) return;
  YAGI_CHECK_INDEX(n <= MAXUNK);
  Cplx* const z = zwork.zmat.data();
  auto col = [z, n](int j) { return z + static_cast<long>(j - 1) * n; };
  auto at = [z, n](int i, int j) -> Cplx& {
    return z[(i - 1) + static_cast<long>(j - 1) * n];
  };

  for (int r = 1; r <= n; ++r) zwork.ipiv(r) = r;

  for (int k = 1; k <= n; ++k) {
    // Pivot row: the first row of largest modulus in column K from row K on.
    int p = k;
    double pmax = textio::cabs(at(k, k));
    for (int i = k + 1; i <= n; ++i) {
      const double ai = textio::cabs(at(i, k));
      if (ai - pmax > 0.0) {
        p = i;
        pmax = ai;
      }
    }
    std::swap(zwork.ipiv(k), zwork.ipiv(p));

    // Row exchange and scaling of the pivot row in one pass.
    const Cplx piv = at(p, k);
    for (int j = 1; j <= n; ++j) {
      const Cplx t = at(p, j);
      at(p, j) = at(k, j);
      at(k, j) = textio::cdiv(t, piv);
    }
    at(k, k) = textio::cdiv(Cplx{1.0, 0.0}, piv);

    // Elimination, column by column; the factors F_I = A(I,K) stay in
    // column K until it is updated last.
    Cplx* const fk = col(k);
    for (int j = 1; j <= n; ++j) {
      if (j == k) continue;
      const Cplx akj = at(k, j);
      Cplx* const cj = col(j);
      for (int i = 0; i < k - 1; ++i) cj[i] = csub(cj[i], cmul(fk[i], akj));
      for (int i = k; i < n; ++i) cj[i] = csub(cj[i], cmul(fk[i], akj));
    }
    const Cplx akk = at(k, k);
    for (int i = 0; i < n; ++i) {
      if (i == k - 1) continue;
      fk[i] = csub(Cplx{0.0, 0.0}, cmul(fk[i], akk));
    }
  }

  // Undo the row permutation as column exchanges, cycle by cycle.
  for (int j = 1; j <= n; ++j) {
    while (zwork.ipiv(j) != j) {
      const int m = zwork.ipiv(j);
      std::swap_ranges(col(j), col(j) + n, col(m));
      zwork.ipiv(j) = zwork.ipiv(m);
      zwork.ipiv(m) = m;
    }
  }
}

} // namespace yagi::solver
