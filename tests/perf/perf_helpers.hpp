// What the speed tests share: the working frequency set as the runs set it,
// the antenna and layout of the shared blocks in the form the plain
// reference analysis takes, and comparison bit for bit.
#pragma once

#include <cstring>

#include "crosscheck/ref_solver.hpp"
#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "model/cplx.hpp"

namespace perf {

inline bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool same_bits(yagi::model::Cplx a, yagi::model::Cplx b) {
  return same_bits(a.re, b.re) && same_bits(a.im, b.im);
}

// The working frequency and its wave number, as the input reader and the
// frequency sweep set them.
inline void set_freq(double mhz) {
  yagi::model::anthdr.fmhz = mhz;
  yagi::model::scalrs.wavek = yagi::model::wave_number(mhz);
}

// The shared blocks' view of the antenna and the stack, as the program's
// runs leave it.
inline xcheck::Design from_blocks() {
  using namespace yagi::model;
  xcheck::Design d;
  d.nelem = scalrs.nelem;
  d.epos.assign(d.nelem + 1, 0.0);
  d.elen.assign(d.nelem + 1, 0.0);
  d.erad.assign(d.nelem + 1, 0.0);
  for (int i = 1; i <= d.nelem; ++i) {
    d.epos[i] = eltab.epos(i);
    d.elen[i] = eltab.elen(i);
    d.erad[i] = eltab.erad(i);
  }
  d.nant = layout.nant;
  d.dist = layout.dist;
  d.xant.assign(d.nant + 1, 0.0);
  d.yant.assign(d.nant + 1, 0.0);
  for (int k = 1; k <= d.nant; ++k) {
    d.xant[k] = layout.xant(k);
    d.yant[k] = layout.yant(k);
  }
  d.wavek = scalrs.wavek;
  return d;
}

} // namespace perf
