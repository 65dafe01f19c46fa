// One analysis of the stacked antenna (YAGBER with GEOM, CALZ, LINEQ, PATT)
// and the pattern-integration weights (WEICAL). The kernel BER used by
// CALZ is declared in solver/kernel.hpp.
#pragma once

namespace yagi::solver {

void yagber(); // GEOM, CALZ, LINEQ, PATT in this order
void geom();   // limits, sizes, feed table, stack geometry
void calz();   // impedance matrix ZMAT
void lineq();  // in-place inversion of ZMAT
void patt();   // currents, impedance, efficiency, pattern, gain, table
void weical(); // pattern-integration weights WPAT(0..280)

} // namespace yagi::solver
