// GETRUV, run mode 2: the stacking-distance sweep. DIST runs from DSTART by
// repeated addition of DSTEP until it has passed DEND; each distance gets
// fresh pattern weights, one analysis and one row in STACK.DAT and on the
// console. A layout whose distance would never pass DEND (a step that is not
// positive, or too small to change DIST) is refused with a message instead
// of running forever.
#include "model/blocks.hpp"
#include "runs/runs.hpp"
#include "runs/sweep.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::runs {

using model::layout;

void getruv() {
  runend::RoutineScope scope("GETRUV");
  static const textio::Layout HDR(
      R"(("STACKING ", I2, " ANTENNAS INCLUDING MUTUAL INTERACTION"))");
  static const textio::Layout HEAD(
      R"((" Dist      F     G(dBd)   Effic   Z(re)   Z(im)    F/B    SWR"))");

  textio::open(textio::CH_OUTPUT, "STACK.DAT", false);
  textio::write(textio::CH_OUTPUT, HDR, {layout.nant});
  write_title_block();
  textio::write(textio::CH_CONSOLE, HEAD, {});
  textio::write(textio::CH_OUTPUT, HEAD, {});

  layout.dist = layout.dstart - layout.dstep;
  for (;;) {
    const double prev = layout.dist;
    layout.dist = layout.dist + layout.dstep;
    // A row that does not end the sweep must move DIST on; otherwise the
    // end test can never be met.
    if (!(layout.dend < layout.dist) && !(layout.dist > prev)) {
      textio::write_free(
          textio::CH_CONSOLE,
          {textio::Item::text(
              "STACKING SWEEP NEVER ENDS: CHECK DSTEP IN CONFIG.DAT")});
      runend::stop();
    }
    solver::weical();
    solver::yagber();
    write_stack_row();
    if (layout.dend < layout.dist) break;
  }
}

} // namespace yagi::runs
