// The shared data blocks of a run. Each block is one global instance, zero at
// program start (static storage), never allocated and never cleared.
// Array fields are indexed as in the formulas: eltab.epos(j), zwork.cur(k),
// zmat(q, p). Field names are the block fields in lower case.
#pragma once

#include "model/cplx.hpp"
#include "model/fixed_array.hpp"
#include "model/limits.hpp"

namespace yagi::model {

// Element tables, indexed by element of the whole stack.
struct Eltab {
  int nelt = 0;
  Vec<double, MAXEL> xoff, yoff, epos, epos0, elen, elen0, erad, rloss, dlseg;
};

// Stacking layout from CONFIG.DAT.
struct Layout {
  int nant = 0;
  double dist = 0, dstart = 0, dend = 0, dstep = 0;
  Vec<double, MAXANT> xant, yant;
};

// Feed table: one feed per antenna.
struct Feeds {
  int nfeed = 0;
  Vec<Cplx, MAXFED> vfeed;
  Vec<int, MAXFED> ifeed;
};

// Solver work area. ZMAT is packed with leading dimension NUNK: use zmat().
struct Zwork {
  std::array<Cplx, static_cast<std::size_t>(MAXUNK) * MAXUNK> zmat{};
  Vec<Cplx, MAXUNK> vexc, cur;
  Vec<int, MAXUNK> ipiv;
};

// Antenna header.
struct Anthdr {
  int nunk = 0;
  std::array<char, 79> title{};
  double fmhz = 0;
};

// Shared scalars.
struct Scalrs {
  int nt = 0, kdiag = 0, kstep = 0;
  double wavek = 0, fabs = 0;
  Vec<double, 3> freq;
  double theta = 0, phi = 0;
  int ifr = 0;
  double gain = 0, eff = 0, zre = 0, zim = 0;
  int niter = 0, idir = 0, nnpar = 0;
  double resnrm = 0;
  int nres = 0;
  double alamb = 0;
  int npts = 0;
  double bfrat = 0;
  int nelem = 0;
};

// Pattern and residual store.
struct Patres {
  Vec<double, 301, 0> wpat;           // indices 0..300, 0..NPTS used
  Vec<double, MAXRES> pat;            // PAT(2i-1) imaginary, PAT(2i) real part
  Vec<double, MAXRES> res0;           // base residuals
  Mat<double, MAXRES, NPARMX + 2> dres; // residual changes, 41 columns
};

// Merit weights and run mode.
struct Weight {
  double effwei = 0, zwei = 0, bkwei = 0, xzwei = 0, znom = 0;
  int mode = 0;
};

extern Eltab eltab;
extern Layout layout;
extern Feeds feeds;
extern Zwork zwork;
extern Anthdr anthdr;
extern Scalrs scalrs;
extern Patres patres;
extern Weight weight;

// Flat position k (1-based) of the ZMAT storage.
inline Cplx& zmat_flat(int k) {
  YAGI_CHECK_INDEX(k >= 1 && k <= MAXUNK * MAXUNK);
  return zwork.zmat[static_cast<unsigned>(k - 1)];
}

// Entry (q, p) of ZMAT, stored at flat position q + (p-1)*NUNK.
inline Cplx& zmat(int q, int p) {
  YAGI_CHECK_INDEX(q >= 1 && q <= anthdr.nunk && p >= 1 && p <= anthdr.nunk);
  return zwork.zmat[static_cast<unsigned>(q - 1 + (p - 1) * anthdr.nunk)];
}

// Resets every block to its start state (all zero). For tests only: the
// program itself never clears a block.
void reset_blocks();

} // namespace yagi::model
