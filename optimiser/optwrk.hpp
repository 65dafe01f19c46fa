// The optimiser's work area OPTWRK: the damped normal equations and their
// solution, the least-squares solver's work values, the search directions,
// the normal matrix handed to the eigen-solver and the direction weights.
// Every matrix is stored column by column with 39 rows, whatever NNPAR is;
// only the leading NNPAR rows and columns are used. Zero at program start.
#pragma once

#include "model/fixed_array.hpp"
#include "model/limits.hpp"

namespace yagi::optimiser {

using model::NPARMX;

struct Optwrk {
  model::Mat<double, NPARMX, NPARMX> ata; // damped normal matrix (LLSQ input)
  model::Vec<double, NPARMX> atr;         // right-hand side (LLSQ input)
  model::Vec<double, NPARMX> xsol;        // solution; trial step is -XSOL
  model::Vec<double, 2 * NPARMX> qrwork;  // norms, then the diagonal of R
  model::Vec<int, NPARMX> kpiv;           // column exchange of each step
  model::Mat<double, NPARMX, NPARMX + 1, 0> pdir; // col 0 base steps, 1.. dirs
  model::Mat<double, NPARMX, NPARMX> evec; // normal matrix, then eigenvectors
  model::Vec<double, NPARMX> esub;         // eigen-solver work vector
  model::Vec<double, NPARMX> scal;         // direction weights / eigenvalues
};

extern Optwrk optwrk;

} // namespace yagi::optimiser
