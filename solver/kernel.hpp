// The solver's kernel interface between CALZ and BER: the constants of one
// matrix fill, the averaged sub-segment kernel and the closed-form self value.
// BER takes all its inputs as arguments and returns all its values; it keeps
// nothing from one call to the next.
#pragma once

#include "model/cplx.hpp"

namespace yagi::solver {

// Constants formed once per matrix fill.
struct BerConst {
  double k;    // wave number WAVEK
  double hk2;  // k^2/2
  double hk3;  // k^3/6, formed as hk2*k/3
  double c8pi; // 0.125/PI
  double c4pi; // 0.25/PI
};

// The kernel value is (x0 + j x1) * efac.
struct BerVal {
  double x0;
  double x1;
  model::Cplx efac;
};

// Kernel exp(-jkR')/(4 PI R'), R' = sqrt((z-u)^2 + rho2 + a2), averaged over
// u in [-h, h]: near form for h/R above 0.1 (single precision), else the far
// series.
BerVal ber(double z, double rho2, double a2, double h, const BerConst& c);

#if defined(__SSE2__)
// BER at the axial distances z[0] and z[1] at once, with BER's operations
// in BER's order in each lane. Makes no test of its own that could end the
// run: false when BER would have to test a domain (the square roots, the
// logarithm, the sine's reach), with out then not all set. Run it with the
// floating-point traps held and form the values again with BER if it gives
// up or raises anything.
bool ber_pair(const double z[2], double rho2, double a2, double h,
              const BerConst& c, BerVal out[2]);
#endif

// The same average seen from the sub-segment's own centre (z = 0, rho = 0) in
// closed form, for radius a, half length h and sub-segment length seg = 2h.
model::Cplx self_value(double a, double h, double seg, const BerConst& c);

} // namespace yagi::solver
