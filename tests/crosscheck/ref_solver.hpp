// A second, plain implementation of one analysis (stack geometry, impedance
// matrix with the averaged kernel, inversion, currents and pattern) and of
// the pattern-integration weights, kept in storage of its own so that it can
// be held against the program's routines value by value.
#pragma once

#include <vector>

#include "model/cplx.hpp"

namespace xcheck {

using yagi::model::Cplx;

// Antenna 1, the stacking layout and the wave number: everything an analysis
// and the weights read. Vectors are 1-based (entry 0 unused).
struct Design {
  int nelem = 0;
  std::vector<double> epos, elen, erad; // antenna 1, metres
  int nant = 0;
  double dist = 0;
  std::vector<double> xant, yant; // offsets in units of dist
  double wavek = 0;               // rad/m
};

// Everything one analysis leaves behind, 1-based like the formulas.
struct Analysis {
  int nelt = 0, nunk = 0, kdiag = 0, nt = 0, kstep = 0, nfeed = 0;
  std::vector<int> ifeed;
  std::vector<Cplx> vfeed;
  std::vector<double> epos, elen, erad, rloss, dlseg, xoff, yoff;
  std::vector<Cplx> zmat; // column by column, leading dimension nunk
  std::vector<int> ipiv;
  std::vector<Cplx> vexc, cur;
  double zre = 0, zim = 0, eff = 0, bfrat = 0, gain = 0;
  double psum = 0; // sum of the squared pattern values
  int npts = 0;
  std::vector<double> pat; // 1..2*npts, imaginary part first

  Cplx& z(int q, int p) { return zmat[(q - 1) + (p - 1) * nunk]; }
};

// Wave number of a frequency in MHz.
double wave_number(double fmhz);

// The pattern-integration weights WPAT(0..280) of the layout at d.wavek.
std::vector<double> weights(const Design& d);

// The four steps of one analysis; each reads what the earlier ones left.
void geometry(const Design& d, Analysis& a);
void impedance_matrix(double wavek, Analysis& a);
void invert(int n, std::vector<Cplx>& zmat, std::vector<int>& ipiv);
void currents_and_pattern(const Design& d, const std::vector<double>& wpat,
                          Analysis& a);

// The whole analysis.
void analyse(const Design& d, const std::vector<double>& wpat, Analysis& a);

} // namespace xcheck
