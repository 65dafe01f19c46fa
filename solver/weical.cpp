// WEICAL: the pattern-integration weights WPAT(0..280) of the stack for the
// current layout, stacking distance and wave number. WPAT(i) folds the
// squared array factor, the half-wave dipole factor along the element axis
// and sin(theta), summed over 280 azimuths about the boom, into one weight of
// polar angle i; WPAT(0) is the azimuthal sum on the boom axis.
//
// The azimuths restart at the same value with the same additions for every
// polar angle, so their sines and cosines are formed once into a table.
// A phase of zero needs no sine and cosine.
//
// The weights of the last call are kept with what they were formed from:
// the antenna count, the offsets and KD = DIST*WAVEK. When every offset is
// zero, every phase is +-0 whatever KD is (KD times 0), so the weights do
// not depend on KD and a frequency or distance sweep of such a layout forms
// them once. KD is left out of the comparison only where its products with
// the grid's sines and cosines can neither overflow nor underflow.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "textio/fault.hpp"
#include "textio/fpmath.hpp"

namespace yagi::solver {

using namespace yagi::model;

namespace {

constexpr int N2 = NHALF + NHALF;

struct LastWeights {
  bool valid = false;
  int nant = 0;
  bool offsets = false; // some offset is not zero
  std::uint64_t kd = 0;
  std::uint64_t xant[MAXANT]{}, yant[MAXANT]{};
  double wpat[N2 + 1]{};
  double theta = 0, phi = 0;
};
constinit LastWeights last;

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// True when the kept weights are those that the inputs give.
bool same_inputs(int nant, int nuse, const double* xant, const double* yant,
                 double kd, bool offsets) {
  if (!last.valid || last.nant != nant || last.offsets != offsets) return false;
  for (int k = 0; k < nuse; ++k)
    if (last.xant[k] != bits(xant[k]) || last.yant[k] != bits(yant[k]))
      return false;
  if (offsets) return last.kd == bits(kd);
  const double a = std::fabs(kd);
  return last.kd == bits(kd) || a == 0.0 || (a > 1e-280 && a < 1e280);
}

} // namespace

void weical() {
  textio::RoutineScope scope("WEICAL");
  const double kd = layout.dist * scalrs.wavek;
  const double dth = PI / N2;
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
    for (int i = 0; i <= N2; ++i) patres.wpat(i) = last.wpat[i];
    scalrs.theta = last.theta;
    scalrs.phi = last.phi;
    return;
  }
  last.valid = false;

  double cosph[N2], sinph[N2];
  double phi = th0;
  for (int j = 0; j < N2; ++j) {
    phi = phi + dth;
    textio::fsincos(phi, sinph[j], cosph[j]);
  }

  double theta = th0;
  for (int i = 1; i <= N2; ++i) {
    theta = theta + dth;
    const double sinth = textio::fsin(theta);
    const double kds = kd * sinth;
    double sum = 0.0;
    for (int j = 0; j < N2; ++j) {
      const double u = sinth * cosph[j];
      const double ax = kds * cosph[j];
      const double ay = kds * sinph[j];
      double sumc = 0.0;
      double sums = 0.0;
      for (int k = 0; k < nuse; ++k) {
        const double ph = ax * xant[k] + ay * yant[k];
        double sn, cs;
        if (ph == 0.0) {
          // sin(+-0) = +-0 and cos(+-0) = 1 exactly: an antenna without
          // offsets (or a grid point that sees it in phase).
          sn = ph;
          cs = 1.0;
        } else {
          textio::fsincos(ph, sn, cs);
        }
        sumc = sumc + cs;
        sums = sums + sn;
      }
      const double d =
          textio::fcos(PI * u / 2.0) / textio::fsqrt(1.0 - u * u);
      sum = sum + (sumc * sumc + sums * sums) * d * d;
    }
    patres.wpat(i) = textio::fsqrt(sum * sinth);
  }
  patres.wpat(0) = textio::fsqrt(static_cast<double>(N2) * nant * nant);
  scalrs.theta = theta;
  scalrs.phi = phi;

  last.nant = nant;
  last.offsets = offsets;
  last.kd = bits(kd);
  for (int k = 0; k < nuse; ++k) {
    last.xant[k] = bits(xant[k]);
    last.yant[k] = bits(yant[k]);
  }
  for (int i = 0; i <= N2; ++i) last.wpat[i] = patres.wpat(i);
  last.theta = theta;
  last.phi = phi;
  last.valid = true;
}

} // namespace yagi::solver
