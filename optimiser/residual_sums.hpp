// The driver's sums over the rows of the residual store: dot products of one
// vector with a run of columns (right-hand side and normal matrix), and the
// combination of a run of columns (predicted change). Several sums are
// carried at once, but each in an accumulator of its own that starts from
// zero and takes its terms in the same order as a sum formed on its own,
// so every result has the bits of the plain loop.
#pragma once

namespace yagi::optimiser {

// out[c] = sum over i = 0..n-1 of a[i] * col_c[i] for c = 0..ncols-1, with
// column c starting at cols + c * ld; each sum over increasing i.
void dot_columns(const double* a, const double* cols, int ld, int ncols,
                 int n, double* out);

// out[i] = sum over c = 0..ncols-1 of x[c] * col_c[i] for i = 0..n-1, with
// column c starting at cols + c * ld; each sum over increasing c.
void combine_columns(const double* x, const double* cols, int ld, int ncols,
                     int n, double* out);

} // namespace yagi::optimiser
