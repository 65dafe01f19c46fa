// Fixed limits of the model: capacities of the shared blocks and the constants
// that every subsystem uses.
#pragma once

namespace yagi::model {

constexpr int MAXEL = 45;   // element tables: most elements in the whole stack
constexpr int MAXUNK = 108; // solver work area: largest order of ZMAT
constexpr int MAXFED = 32;  // feed table: most feeds, one per antenna
constexpr int MAXANT = 36;  // stacking layout: offsets of at most 36 antennas
constexpr int NSEG = 3;     // unknowns (triangular currents) per element
constexpr int NHALF = 140;  // half the number of pattern angles
constexpr int NPAT = NHALF + NHALF; // pattern angles (polar; and azimuths)
constexpr int NPARMX = 39;  // most optimisation parameters
constexpr int MAXRES = 610; // rows of the residual store

// The largest model the limits let through fits every table: 36 elements
// in the whole stack, of NSEG unknowns each; one feed per antenna of at
// least two elements; the residuals of the pattern, three figures and the
// most feeds; the design parameters of the optimiser's largest antenna (20
// elements: 2*20 - 1).
static_assert(MAXUNK >= NSEG * 36 && MAXEL >= 36);
static_assert(MAXFED >= 36 / 2 && MAXANT >= 36 / 2);
static_assert(MAXRES >= 2 * NPAT + 3 + 2 * (36 / 2));
static_assert(NPARMX >= 2 * 20 - 1);

// The value of pi used everywhere: single-precision 3.141593 widened.
constexpr double PI = 3.1415929794311523;

} // namespace yagi::model
