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
// K, which holds the factors, is updated last. On processors with AVX the
// column update takes two complex entries per instruction: each lane does
// the very products, sums and differences of the complex product written
// out ((ac - bd), (ad + bc) with the two terms of the sum in either order,
// which gives the same bits), so the results do not depend on the path.
// The division of the pivot row by the pivot forms Smith's ratio and
// denominator once per row, as every division of that row would.
#include <algorithm>

#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define YAGI_LINEQ_AVX 1
#endif

namespace yagi::solver {

using namespace yagi::model;

namespace {

// Column J of the elimination step: cj[i] -= f[i]*a for the rows i in
// [0, skip) and [skip+1, n).
inline void update_column(Cplx* cj, const Cplx* f, Cplx a, int skip, int n) {
  for (int i = 0; i < skip; ++i) cj[i] = csub(cj[i], cmul(f[i], a));
  for (int i = skip + 1; i < n; ++i) cj[i] = csub(cj[i], cmul(f[i], a));
}

void eliminate_plain(int n, int k) {
  const Cplx* const fk = zmat_col(k);
  for (int j = 1; j <= n; ++j) {
    if (j == k) continue;
    Cplx* const cj = zmat_col(j);
    update_column(cj, fk, cj[k - 1], k - 1, n);
  }
}

#ifdef YAGI_LINEQ_AVX
// cj[i] -= f[i]*a for i in [lo, hi), two entries at a time.
__attribute__((target("avx"))) inline void
update_range_avx(Cplx* cj, const Cplx* f, __m256d ar, __m256d ai, Cplx a,
                 int lo, int hi) {
  int i = lo;
  for (; i + 2 <= hi; i += 2) {
    const __m256d x = _mm256_loadu_pd(&f[i].re);     // fr0 fi0 fr1 fi1
    const __m256d xs = _mm256_permute_pd(x, 0b0101); // fi0 fr0 fi1 fr1
    const __m256d p = _mm256_mul_pd(x, ar);          // fr*ar, fi*ar
    const __m256d q = _mm256_mul_pd(xs, ai);         // fi*ai, fr*ai
    // fr*ar - fi*ai, fi*ar + fr*ai
    const __m256d prod = _mm256_addsub_pd(p, q);
    const __m256d c = _mm256_loadu_pd(&cj[i].re);
    _mm256_storeu_pd(&cj[i].re, _mm256_sub_pd(c, prod));
  }
  for (; i < hi; ++i) cj[i] = csub(cj[i], cmul(f[i], a));
}

__attribute__((target("avx"))) void eliminate_avx(int n, int k) {
  const Cplx* const fk = zmat_col(k);
  for (int j = 1; j <= n; ++j) {
    if (j == k) continue;
    Cplx* const cj = zmat_col(j);
    const Cplx a = cj[k - 1];
    const __m256d ar = _mm256_set1_pd(a.re);
    const __m256d ai = _mm256_set1_pd(a.im);
    update_range_avx(cj, fk, ar, ai, a, 0, k - 1);
    update_range_avx(cj, fk, ar, ai, a, k, n);
  }
}

bool have_avx() {
  static const bool yes = __builtin_cpu_supports("avx");
  return yes;
}
#endif

} // namespace

void lineq() {
  runend::RoutineScope scope("LINEQ");
  const int n = anthdr.nunk;
  if (n <= 0) return;
  YAGI_CHECK_INDEX(n <= MAXUNK);
#ifdef YAGI_LINEQ_AVX
  const bool avx = have_avx();
#endif

  for (int r = 1; r <= n; ++r) zwork.ipiv(r) = r;

  for (int k = 1; k <= n; ++k) {
    // Pivot row: the first row of largest modulus in column K from row K on.
    const Cplx* const ck = zmat_col(k);
    int p = k;
    double pmax = runend::cabs(ck[k - 1]);
    for (int i = k + 1; i <= n; ++i) {
      const double ai = runend::cabs(ck[i - 1]);
      if (ai - pmax > 0.0) {
        p = i;
        pmax = ai;
      }
    }
    std::swap(zwork.ipiv(k), zwork.ipiv(p));

    // Row exchange and scaling of the pivot row in one pass.
    const Cplx piv = zmat(p, k);
    const runend::SmithDivisor dv(piv);
    for (int j = 1; j <= n; ++j) {
      Cplx* const cj = zmat_col(j);
      const Cplx t = cj[p - 1];
      cj[p - 1] = cj[k - 1];
      cj[k - 1] = dv.divide(t);
    }
    zmat(k, k) = dv.divide(Cplx{1.0, 0.0});

    // Elimination, column by column; the factors F_I = A(I,K) stay in
    // column K until it is updated last.
#ifdef YAGI_LINEQ_AVX
    if (avx)
      eliminate_avx(n, k);
    else
#endif
      eliminate_plain(n, k);
    Cplx* const fk = zmat_col(k);
    const Cplx akk = fk[k - 1];
    for (int i = 0; i < n; ++i) {
      if (i == k - 1) continue;
      fk[i] = csub(Cplx{0.0, 0.0}, cmul(fk[i], akk));
    }
  }

  // Undo the row permutation as column exchanges, cycle by cycle.
  for (int j = 1; j <= n; ++j) {
    while (zwork.ipiv(j) != j) {
      const int m = zwork.ipiv(j);
      std::swap_ranges(zmat_col(j), zmat_col(j) + n, zmat_col(m));
      zwork.ipiv(j) = zwork.ipiv(m);
      zwork.ipiv(m) = m;
    }
  }
}

} // namespace yagi::solver
