// Dot products with a run of columns four at a time, and combinations of
// columns four columns at a time into every row's running sum: independent
// sums side by side instead of one long chain of additions, each sum's own
// terms in their order.
#include "optimiser/residual_sums.hpp"

#include "model/fixed_array.hpp"

namespace yagi::optimiser {

void dot_columns(const double* a, const double* cols, int ld, int ncols,
                 int n, double* out) {
  YAGI_CHECK_INDEX(n >= 0 && n <= ld && ncols >= 0); // rows within a column
  int c = 0;
  for (; c + 4 <= ncols; c += 4) {
    const double* b0 = cols + static_cast<long>(c) * ld;
    const double* b1 = b0 + ld;
    const double* b2 = b1 + ld;
    const double* b3 = b2 + ld;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int i = 0; i < n; ++i) {
      const double ai = a[i];
      s0 += ai * b0[i];
      s1 += ai * b1[i];
      s2 += ai * b2[i];
      s3 += ai * b3[i];
    }
    out[c] = s0;
    out[c + 1] = s1;
    out[c + 2] = s2;
    out[c + 3] = s3;
  }
  for (; c < ncols; ++c) {
    const double* b = cols + static_cast<long>(c) * ld;
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    out[c] = s;
  }
}

void combine_columns(const double* x, const double* cols, int ld, int ncols,
                     int n, double* out) {
  YAGI_CHECK_INDEX(n >= 0 && n <= ld && ncols >= 0); // rows within a column
  for (int i = 0; i < n; ++i) out[i] = 0.0;
  int c = 0;
  for (; c + 4 <= ncols; c += 4) {
    const double* b0 = cols + static_cast<long>(c) * ld;
    const double* b1 = b0 + ld;
    const double* b2 = b1 + ld;
    const double* b3 = b2 + ld;
    const double w0 = x[c], w1 = x[c + 1], w2 = x[c + 2], w3 = x[c + 3];
    // Left to right: the four terms join the running sum one by one.
    for (int i = 0; i < n; ++i)
      out[i] = out[i] + w0 * b0[i] + w1 * b1[i] + w2 * b2[i] + w3 * b3[i];
  }
  for (; c < ncols; ++c) {
    const double* b = cols + static_cast<long>(c) * ld;
    const double w = x[c];
    for (int i = 0; i < n; ++i) out[i] = out[i] + w * b[i];
  }
}

} // namespace yagi::optimiser
