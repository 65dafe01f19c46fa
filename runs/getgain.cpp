// GETGAIN, run mode 3: one analysis at the design frequency and the stacking
// distance of the layout. PATTERN.DAT receives the header, the title, the
// dimension block and the pattern table (written by the analysis itself in
// this mode); the console the header, the table and the summary line.
#include "figures/figures.hpp"
#include "model/blocks.hpp"
#include "runs/runs.hpp"
#include "runs/sweep.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::runs {

using model::layout;
using model::scalrs;

void getgain() {
  runend::RoutineScope scope("GETGAIN");
  static const textio::Layout HDR(
      R"((" CALCULATE FOR ", I2, " ANTENNAS.    DISTANCE=", F8.3, " m" / "  MUTUAL INTERACTION INCLUDED" /))");

  textio::open(textio::CH_OUTPUT, "PATTERN.DAT", false);
  textio::write(textio::CH_CONSOLE, HDR, {layout.nant, layout.dist});
  textio::write(textio::CH_OUTPUT, HDR, {layout.nant, layout.dist});
  write_title_block();

  solver::weical();
  solver::yagber();

  const double gdb = figures::gain_db(scalrs.gain);
  figures::write_summary(textio::CH_CONSOLE, gdb);
  runend::stop();
}

} // namespace yagi::runs
