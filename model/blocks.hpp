// The shared data blocks of a run. Each block is one global instance, zero at
// program start (static storage), never allocated and never cleared.
// Array fields count from 1 (wpat from 0), as elements, unknowns and rows
// are numbered throughout: eltab.epos(j) is element j's position,
// zwork.cur(k) unknown k's current, zmat(q, p) the entry of row q and
// column p. A field bears, in lower case, the upper-case name by which
// comments call it (EPOS, DLSEG, ZMAT).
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
  int nt = 0;       // sample sub-segments per element, 2*NSEG + 2 = 8
  int kdiag = 0;    // ZMAT storage offset from an element's base to the
                    // diagonal entry of its centre unknown
  int kstep = 0;    // ZMAT storage distance between the diagonal blocks of
                    // consecutive elements, (NUNK+1)*NSEG
  double wavek = 0; // free-space wave number at FMHZ, rad/m
  double fabs = 0;  // modulus of the last far-field sum
  Vec<double, 3> freq; // the one to three frequencies of INPUT.YAG, MHz
                       // (0 where not given)
  double theta = 0; // running angle from the forward boom direction, rad
                    // (a loop variable, carries nothing between routines)
  double phi = 0;   // running angle about the boom, rad (pattern weights)
  int ifr = 0;      // entry of freq holding the design frequency (2 when
                    // freq(2) is not 0, else 1)
  double gain = 0;  // power gain over a half-wave dipole
  double eff = 0;   // efficiency, input power over input plus loss power
  double zre = 0;   // feed resistance of the last feed evaluated, ohms
  double zim = 0;   // feed reactance of the same feed, ohms
  int niter = 0;    // Jacobians begun so far in an optimisation
  int idir = 0;     // search direction being evaluated; 0 at a base or
                    // trial point
  int nnpar = 0;    // optimisation parameters, 2*NELEM - 1
  double resnrm = 0; // merit of the last evaluated design: root of the sum
                     // of the squared residuals
  int nres = 0;     // number of residuals, 2*NPTS + 3 + 2*NFEED
  double alamb = 0; // damping factor of the normal equations
  int npts = 0;     // pattern angles, 2*NHALF = 280
  double bfrat = 0; // back/front power ratio along the boom
  int nelem = 0;    // elements of one antenna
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

// Column p of ZMAT: the address of entry (1, p), rows 1..NUNK following it.
// For loops that run down a column; the column is checked here, the rows by
// the loop's bounds.
inline Cplx* zmat_col(int p) {
  YAGI_CHECK_INDEX(p >= 1 && p <= anthdr.nunk && anthdr.nunk <= MAXUNK);
  return zwork.zmat.data() + static_cast<long>(p - 1) * anthdr.nunk;
}

} // namespace yagi::model
