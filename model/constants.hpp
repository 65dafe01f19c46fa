// The program's real constants: the physical ones (with the wave number
// that they define), the coefficients of the wire model and of the reports,
// and the optimiser's steps, bands and tolerances. Every one of them is a
// single-precision value widened to double precision and used with that
// widened value, so each is written as the single-precision literal it
// comes from, beside the double it widens to: the bits the results rest on.
#pragma once

#include "model/limits.hpp"

namespace yagi::model {

// The single-precision constant `written` widened to double precision;
// `used` is that widened value written out, which the compiler checks.
consteval double widened(float written, double used) {
  return double(written) == used ? used : throw "not the widened value";
}

static_assert(PI == widened(3.141593f, 3.1415929794311523));

// ------------------------------------------------------------ physics

// Speed of light in megametres per second: a frequency in MHz over it is
// a wave number in radians per metre (after the factor 2 pi).
constexpr double LIGHT_MEGAMETRES_PER_S = widened(299.8f, 299.79998779296875);

// The wave number in radians per metre of a frequency in MHz, formed in
// this order: the doubled PI, times the frequency, over the speed of light.
constexpr double wave_number(double fmhz) {
  return (PI + PI) * fmhz / LIGHT_MEGAMETRES_PER_S;
}

// Impedance of free space, ohms.
constexpr double FREE_SPACE_OHMS = widened(376.7307f, 376.730712890625);

// Millimetres per inch, for antenna descriptions given in inches.
constexpr double MM_PER_INCH = widened(25.4f, 25.399999618530273);

// Millimetres per metre: lengths are read in millimetres (or inches) and
// kept in metres, and written in millimetres.
constexpr double MM_PER_M = widened(1000.0f, 1000.0);

// ------------------------------------------------------------ wire model

// Length correction of a wire: S = LENGTH_CORR_BASE/((NSEG+2)(NSEG+1)) +
// (1.5/sqrt(NSEG) - LENGTH_CORR_RADIUS) * radius / half length.
constexpr double LENGTH_CORR_BASE = widened(0.766f, 0.765999972820282);
constexpr double LENGTH_CORR_RADIUS = widened(0.95f, 0.949999988079071);

// Lumped loss resistance of an element: this over its radius in metres
// gives ohms.
constexpr double LOSS_OHM_METRES = widened(0.00022f, 0.00022000000171829015);

// Sub-segment kernel: above this ratio of half step to distance the near
// (closed) form is used, at or below it the far series.
constexpr double KERNEL_NEAR_RATIO = widened(0.1f, 0.10000000149011612);

// Gain over the half-wave dipole: NPTS * DIPOLE_GAIN_SCALE / PSUM / PI;
// 2 / DIPOLE_GAIN_SCALE, about 1.638, is the dipole's directivity.
constexpr double DIPOLE_GAIN_SCALE = widened(1.221f, 1.2209999561309814);

// ------------------------------------------------------------ runs

// Spacing of the frequency sweep, MHz, where the frequencies of the antenna
// description give none.
constexpr double FREQ_SWEEP_STEP_MHZ = widened(0.1f, 0.10000000149011612);

// ------------------------------------------------------------ optimiser

// Damping of the first solve of a run; the normal matrix's diagonal gets
// the damping over DAMPING_DIAGONAL_DIVISOR added.
constexpr double DAMPING_START = widened(1.0E-4f, 9.999999747378752E-05);
constexpr double DAMPING_DIAGONAL_DIVISOR = widened(10000.0f, 10000.0);
// An accepted step that brings the damping below this ends the run.
constexpr double DAMPING_STOP_BELOW = widened(1.0E-10f, 1.000000013351432E-10);

// Base steps of the Jacobian, metres: a half length, a position. The
// Jacobian steps each parameter by JACOBIAN_STEP_MULTIPLE base steps.
constexpr double HALF_LENGTH_STEP_M = widened(1.0E-5f, 9.999999747378752E-06);
constexpr double POSITION_STEP_M = widened(2.0E-5f, 1.9999999494757503E-05);
constexpr double JACOBIAN_STEP_MULTIPLE = widened(1.0f, 1.0);

// A rejected step whose measure lies above STEPN_LARGE doubles the damping,
// one below STEPN_SMALL halves it; in between (both included) the damping
// stays and a new Jacobian follows, or the run ends.
constexpr double STEPN_LARGE = widened(0.5f, 0.5);
constexpr double STEPN_SMALL = widened(0.2f, 0.20000000298023224);

// An accepted step lowers the damping by every rule that holds, each with
// its divisor: a step measure below SMALL_STEP_BELOW; a cosine between the
// actual and the predicted change above ON_COURSE_COSAP; once the steps
// accepted since the base point are more than a few, one above
// STEADY_COSAP; once they are more still, one above LONG_RUN_COSAP.
constexpr double SMALL_STEP_BELOW = widened(0.001f, 0.0010000000474974513);
constexpr double SMALL_STEP_DAMPING_DIV = widened(10.0f, 10.0);
constexpr double ON_COURSE_COSAP = widened(0.99f, 0.9900000095367432);
constexpr double ON_COURSE_DAMPING_DIV = widened(1.5f, 1.5);
constexpr double STEADY_COSAP = widened(0.8f, 0.800000011920929);
constexpr double STEADY_DAMPING_DIV = widened(1.3f, 1.2999999523162842);
constexpr double LONG_RUN_COSAP = widened(0.6f, 0.6000000238418579);
constexpr double LONG_RUN_DAMPING_DIV = widened(1.2f, 1.2000000476837158);

// Weight of an eigen-direction: 1 / max(EIGEN_WEIGHT_LEAST_DIVISOR,
// sqrt(|eigenvalue| / EIGENVALUE_UNIT)).
constexpr double EIGENVALUE_UNIT = widened(1.0E-5f, 9.999999747378752E-06);
constexpr double EIGEN_WEIGHT_LEAST_DIVISOR = widened(3.0f, 3.0);

// Eigen-solver: relative tolerance of convergence; rotations with a smaller
// sine are left out.
constexpr double EIGEN_RELATIVE_TOL = widened(9.5E-13f, 9.499999528359004E-13);

} // namespace yagi::model
