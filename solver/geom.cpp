// GEOM: the model's size limits, the sizes of the linear system, the feed
// table, and the whole stack rebuilt from antenna 1 (length correction,
// integration step, loss resistance, copies and offsets).
#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::solver {

using namespace yagi::model;
using textio::Item;

void geom() {
  runend::RoutineScope scope("GEOM");

  eltab.nelt = scalrs.nelem * layout.nant;
  if (eltab.nelt > MAXEL) {
    textio::write_free(textio::CH_CONSOLE, {Item::text("TOO MANY ELEMENTS"),
                                            Item(eltab.nelt), Item(MAXEL)});
    runend::stop();
  }
  anthdr.nunk = NSEG * eltab.nelt;
  if (anthdr.nunk > MAXUNK) {
    textio::write_free(textio::CH_CONSOLE, {Item::text("TOO MANY SEGMENTS"),
                                            Item(anthdr.nunk), Item(MAXUNK)});
    runend::stop();
  }
  scalrs.kdiag = (anthdr.nunk + 1) * (NSEG + 1) / 2;
  scalrs.nt = 2 * NSEG + 2;
  scalrs.kstep = (anthdr.nunk + 1) * NSEG;

  feeds.nfeed = layout.nant;
  if (feeds.nfeed > MAXFED) {
    textio::write_free(textio::CH_CONSOLE, {Item::text("TOO MANY FEEDS NF")});
    runend::stop();
  }

  // One feed per antenna, at the centre unknown of its second element.
  const int nelem = scalrs.nelem;
  for (int m = 1; m <= layout.nant; ++m) {
    feeds.ifeed(m) = (NSEG + 1) / 2 + NSEG + (m - 1) * NSEG * nelem;
    feeds.vfeed(m) = Cplx{1.0, 0.0};
  }

  for (int i = 1; i <= nelem; ++i) {
    // Lengthening of the wire model from the ratio of radius to half length.
    const double s =
        LENGTH_CORR_BASE / ((NSEG + 2) * (NSEG + 1)) +
        (1.5 / runend::fsqrt(NSEG) - LENGTH_CORR_RADIUS) * eltab.erad(i) /
            eltab.elen(i);
    const double dl = (1.0 + s) * eltab.elen(i) / (4 * (NSEG + 1));
    for (int k = 1; k <= layout.nant; ++k) {
      const int j = i + (k - 1) * nelem;
      eltab.dlseg(j) = dl;
      eltab.elen(j) = eltab.elen(i);
      eltab.erad(j) = eltab.erad(i);
      eltab.rloss(j) = LOSS_OHM_METRES / eltab.erad(j);
      eltab.epos(j) = eltab.epos(i);
      eltab.xoff(j) = layout.dist * layout.xant(k);
      eltab.yoff(j) = layout.dist * layout.yant(k);
    }
  }
}

} // namespace yagi::solver
