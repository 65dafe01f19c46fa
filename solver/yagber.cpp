// YAGBER: one complete analysis of the stacked antenna at the current
// frequency and stacking distance: geometry, impedance matrix, inversion,
// then currents, feed impedance, efficiency, pattern and gain.
#include "solver/solver.hpp"
#include "runend/fault.hpp"

namespace yagi::solver {

void yagber() {
  runend::RoutineScope scope("YAGBER");
  geom();
  calz();
  lineq();
  patt();
}

} // namespace yagi::solver
