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

// Everything one analysis leaves behind, 1-based like the program's tables.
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

  // Zeroed element tables for entries 1..nelt (index 0 unused).
  void clear_geometry() {
    const std::size_t n = static_cast<std::size_t>(nelt) + 1;
    for (auto* v : {&epos, &elen, &erad, &rloss, &dlseg, &xoff, &yoff})
      v->assign(n, 0.0);
  }

  Cplx& z(int q, int p) { return zmat[(q - 1) + (p - 1) * nunk]; }
};

// Constants of one matrix fill and the kernel averaged over a sub-segment
// of half length h, seen at axial distance z, with rho2 the squared axis
// distance and a2 the squared radius: (x0 + j x1) * efac.
struct KernelConst {
  double k, hk2, hk3, c8pi, c4pi;
};
struct KernelParts {
  double x0, x1;
  Cplx efac;
};
KernelConst kernel_constants(double k);
KernelParts kernel_parts(double z, double rho2, double a2, double h, const KernelConst& c);
Cplx kernel(double z, double rho2, double a2, double h, const KernelConst& c);
// The same average from the sub-segment's own centre, in closed form, for
// radius a, half length h and sub-segment length seg.
Cplx self_kernel(double a, double h, double seg, const KernelConst& c);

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
