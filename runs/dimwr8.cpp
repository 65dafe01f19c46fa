// DIMWR8: the dimension block of a report file (design frequency, element
// count, diameter of element 1, one record per element with its position,
// half length and full length in millimetres, and a closing one-blank
// record), written into the run's output file only.
#include "figures/figures.hpp"
#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "runs/sweep.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::runs {

using model::eltab;
using model::MM_PER_M;
using model::scalrs;

void dimwr8() {
  runend::RoutineScope scope("DIMWR8");
  static const textio::Layout EL(
      R"L((F9.3, F9.3, "   Corr:  (0=>", F7.1, ")  (-7=>", F7.1, ")  (-15=>", F7.1, ")"))L");
  figures::write_dimension_head(textio::CH_OUTPUT);
  for (int i = 1; i <= scalrs.nelem; ++i) {
    const double full = 2.0 * MM_PER_M * eltab.elen(i);
    textio::write(textio::CH_OUTPUT, EL,
                  {MM_PER_M * eltab.epos(i), MM_PER_M * eltab.elen(i), full,
                   full - 7.0, full - 15.0});
  }
  textio::write_free(textio::CH_OUTPUT, {textio::Item::text(" ")});
}

} // namespace yagi::runs
