// WEICAL: the pattern-integration weights WPAT(0..280) of the stack for the
// current layout, stacking distance and wave number. WPAT(i) folds the
// squared array factor, the half-wave dipole factor along the element axis
// and sin(theta), summed over 280 azimuths about the boom, into one weight of
// polar angle i; WPAT(0) is the azimuthal sum on the boom axis.
//
// The azimuths restart at the same value with the same additions for every
// polar angle, so their sines and cosines are formed once into a table.
// A phase of zero needs no sine and cosine. An antenna whose offsets equal
// an earlier antenna's, or their negatives, sees that antenna's phase, or
// its exact negative (products and sums of negated values are the negated
// results), at every grid point: it takes the earlier antenna's cosine and
// its sine, negated for the opposite phase (the sine is odd and the cosine
// even, to the bit). Without offsets every phase is +-0 wherever no product
// can overflow or underflow: each antenna then adds 1 to the cosine sum and
// +-0 to the sine sum, which is +0, so the squared array factor is NANT^2.
//
// The weights of the last call are kept with what they were formed from:
// the antenna count, the offsets and KD = DIST*WAVEK. When every offset is
// zero, every phase is +-0 whatever KD is (KD times 0), so the weights do
// not depend on KD and a frequency or distance sweep of such a layout forms
// them once. KD is left out of the comparison only where its products with
// the grid's sines and cosines can neither overflow nor underflow.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/blocks.hpp"
#include "model/fpbits.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"

namespace yagi::solver {

using namespace yagi::model;

namespace {

struct LastWeights {
  bool valid = false;
  int nant = 0;
  bool offsets = false; // some offset is not zero
  std::uint64_t kd = 0;
  std::uint64_t xant[MAXANT]{}, yant[MAXANT]{};
  double wpat[NPAT + 1]{};
  double theta = 0, phi = 0;
};
constinit LastWeights last;

// True when KD's products with the grid's sines and cosines (none below
// 0.005 in magnitude) can neither overflow nor underflow.
inline bool harmless_kd(double kd) {
  const double a = std::fabs(kd);
  return a == 0.0 || (a > 1e-280 && a < 1e280);
}

// For each antenna k, the first earlier antenna with the same offsets or
// their negatives (-1 for none), and whether they are negated.
struct Twins {
  int of[MAXANT];
  bool flip[MAXANT];
};

void find_twins(int nuse, const double* xant, const double* yant, Twins& t) {
  for (int k = 0; k < nuse; ++k) {
    t.of[k] = -1;
    t.flip[k] = false;
    for (int m = 0; m < k; ++m) {
      if (t.of[m] >= 0) continue; // its own twin is earlier still
      if (xant[m] == xant[k] && yant[m] == yant[k]) {
        t.of[k] = m;
        break;
      }
      if (xant[m] == -xant[k] && yant[m] == -yant[k]) {
        t.of[k] = m;
        t.flip[k] = true;
        break;
      }
    }
  }
}

// True when the kept weights are those that the inputs give.
bool same_inputs(int nant, int nuse, const double* xant, const double* yant,
                 double kd, bool offsets) {
  if (!last.valid || last.nant != nant || last.offsets != offsets) return false;
  for (int k = 0; k < nuse; ++k)
    if (last.xant[k] != bits_of(xant[k]) || last.yant[k] != bits_of(yant[k]))
      return false;
  if (offsets) return last.kd == bits_of(kd);
  return last.kd == bits_of(kd) || harmless_kd(kd);
}

} // namespace

void weical() {
  runend::RoutineScope scope("WEICAL");
  const double kd = layout.dist * scalrs.wavek;
  const double dth = PI / NPAT;
  const double th0 = -dth / 2.0;

  // The layout holds the offsets of at most MAXANT antennas.
  const int nant = layout.nant;
  const int nuse = std::min(nant, MAXANT);
  const double* const xant = layout.xant.at(1);
  const double* const yant = layout.yant.at(1);

  bool offsets = false;
  for (int k = 0; k < nuse; ++k)
    offsets = offsets || xant[k] != 0.0 || yant[k] != 0.0;
  if (same_inputs(nant, nuse, xant, yant, kd, offsets)) {
    for (int i = 0; i <= NPAT; ++i) patres.wpat(i) = last.wpat[i];
    scalrs.theta = last.theta;
    scalrs.phi = last.phi;
    return;
  }
  last.valid = false;

  double cosph[NPAT], sinph[NPAT];
  double phi = th0;
  for (int j = 0; j < NPAT; ++j) {
    phi = phi + dth;
    runend::fsincos(phi, sinph[j], cosph[j]);
  }

  // Without offsets (and where no product of KD can trap) the squared
  // array factor is the same at every grid point.
  const bool in_phase = !offsets && harmless_kd(kd);
  const double af2_in_phase = static_cast<double>(nuse) * nuse;
  Twins twins;
  if (!in_phase) find_twins(nuse, xant, yant, twins);

  double theta = th0;
  for (int i = 1; i <= NPAT; ++i) {
    theta = theta + dth;
    const double sinth = runend::fsin(theta);
    const double kds = kd * sinth;
    double sum = 0.0;
    for (int j = 0; j < NPAT; ++j) {
      const double u = sinth * cosph[j];
      double af2 = af2_in_phase;
      if (!in_phase) {
        const double ax = kds * cosph[j];
        const double ay = kds * sinph[j];
        double sumc = 0.0;
        double sums = 0.0;
        double snk[MAXANT], csk[MAXANT];
        for (int k = 0; k < nuse; ++k) {
          const double ph = ax * xant[k] + ay * yant[k];
          double sn, cs;
          if (ph == 0.0) {
            // sin(+-0) = +-0 and cos(+-0) = 1 exactly: an antenna without
            // offsets (or a grid point that sees it in phase).
            sn = ph;
            cs = 1.0;
          } else if (const int m = twins.of[k]; m >= 0) {
            sn = twins.flip[k] ? -snk[m] : snk[m];
            cs = csk[m];
          } else {
            runend::fsincos(ph, sn, cs);
          }
          snk[k] = sn;
          csk[k] = cs;
          sumc = sumc + cs;
          sums = sums + sn;
        }
        af2 = sumc * sumc + sums * sums;
      }
      const double d =
          runend::fcos(PI * u / 2.0) / runend::fsqrt(1.0 - u * u);
      sum = sum + af2 * d * d;
    }
    patres.wpat(i) = runend::fsqrt(sum * sinth);
  }
  patres.wpat(0) = runend::fsqrt(static_cast<double>(NPAT) * nant * nant);
  scalrs.theta = theta;
  scalrs.phi = phi;

  last.nant = nant;
  last.offsets = offsets;
  last.kd = bits_of(kd);
  for (int k = 0; k < nuse; ++k) {
    last.xant[k] = bits_of(xant[k]);
    last.yant[k] = bits_of(yant[k]);
  }
  for (int i = 0; i <= NPAT; ++i) last.wpat[i] = patres.wpat(i);
  last.theta = theta;
  last.phi = phi;
  last.valid = true;
}

} // namespace yagi::solver
