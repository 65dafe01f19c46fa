// The blocks of ZMAT that CALZ forms for one element and for a pair of
// elements, from the constants of one fill.
#pragma once

#include "model/constants.hpp"
#include "model/cplx.hpp"
#include "solver/kernel.hpp"

namespace yagi::solver {

// The constants of one fill, all formed from the wave number.
struct FillConst {
  BerConst bc;
  model::Cplx zfa, zfphi;
};

// The constants of a fill at wave number k.
inline FillConst fill_constants(double k) {
  const double eta = model::FREE_SPACE_OHMS;
  FillConst fc;
  fc.bc.k = k;
  fc.bc.c8pi = 0.125 / model::PI;
  fc.bc.c4pi = 0.25 / model::PI;
  fc.zfa = model::Cplx{0.0, k * eta};    // j k ETA
  fc.zfphi = model::Cplx{0.0, -eta / k}; // -j ETA / k
  fc.bc.hk2 = k * k / 2.0;
  fc.bc.hk3 = fc.bc.hk2 * k / 3.0;
  return fc;
}

// Diagonal block of an element (before its loss): the entries (IA, JA) for
// JA >= IA in the order (1,1) (1,2) (1,3) (2,2) (2,3) (3,3). A function of
// the wave number, DLSEG dli and the radius arad alone.
void self_block(double dli, double arad, const FillConst& fc,
                model::Cplx out[6]);

// Block of a pair: the entries (IA, JA), IA outer, of the lower-numbered
// element I (averaged: DLSEG dli, radius arad, first sample point zi0) and
// its partner (sampled: DLSEG dlj, first sample point zj0) at squared axis
// distance rho2.
void pair_block(double dli, double arad, double dlj, double rho2, double zi0,
                double zj0, const FillConst& fc, model::Cplx out[9]);

} // namespace yagi::solver
