// GETFRE, run mode 1: the frequency sweep around the design frequency. The
// spacing and the number of points follow from the one to three frequencies
// of the antenna description; the frequencies are formed by repeated
// addition of the spacing. Each point sets FMHZ and WAVEK, gets fresh
// pattern weights and one analysis, and one row in FREQ.DAT and on the
// console. A sweep whose lowest point lies below 0 MHz is refused with a
// message before its first row; a point at exactly 0 MHz is analysed and
// ends the run with the analysis's arithmetic fault.
#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "runs/runs.hpp"
#include "runs/sweep.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::runs {

using model::anthdr;
using model::layout;
using model::scalrs;

FreqPlan plan_freq_sweep() {
  FreqPlan p{anthdr.fmhz, model::FREQ_SWEEP_STEP_MHZ, 7};
  if (scalrs.freq(2) != 0.0) {
    p.centre = scalrs.freq(2);
    if (scalrs.freq(1) < scalrs.freq(2)) p.df = scalrs.freq(2) - scalrs.freq(1);
    if (scalrs.freq(3) != 0.0 && scalrs.freq(2) < scalrs.freq(3)) {
      const double q = (scalrs.freq(3) - scalrs.freq(1)) / p.df / 2.0;
      // Truncation toward zero must land in the 32-bit range.
      if (!(q > -2147483649.0 && q < 2147483648.0))
        runend::fault(runend::FaultKind::FpInvalid);
      p.nside = static_cast<int>(q);
      if (p.nside > 15) p.nside = 15;
      if (p.nside < 2) p.nside = 2;
    }
  }
  return p;
}

void getfre() {
  runend::RoutineScope scope("GETFRE");
  static const textio::Layout HDR(
      R"(("STACKING ", I2, " ANTENNAS AT", F5.2, "m INCLUDING MUTUAL INTERACTION"))");
  static const textio::Layout HEAD(
      R"L(("     F     G(dBd)   Effic   Z(re)   Z(im)    F/B    SWR", "  RHO(dB)"))L");

  textio::open(textio::CH_OUTPUT, "FREQ.DAT", false);
  textio::write(textio::CH_OUTPUT, HDR, {layout.nant, layout.dist});
  write_title_block();
  textio::write(textio::CH_CONSOLE, HEAD, {});
  textio::write(textio::CH_OUTPUT, HEAD, {});

  const FreqPlan p = plan_freq_sweep();
  const double df = p.df;
  const int nside = p.nside;
  anthdr.fmhz = p.centre - static_cast<double>(nside + 1) * df;
  const int npoints = 2 * nside + 1;
  for (int i = 1; i <= npoints; ++i) {
    anthdr.fmhz = anthdr.fmhz + df;
    // The points rise with i, so the first one is the lowest.
    if (i == 1 && anthdr.fmhz < 0.0) {
      textio::write_free(
          textio::CH_CONSOLE,
          {textio::Item::text(
              "FREQUENCY SWEEP GOES BELOW 0 MHZ: CHECK THE FREQUENCIES IN "
              "INPUT.YAG")});
      runend::stop();
    }
    scalrs.wavek = model::wave_number(anthdr.fmhz);
    solver::weical();
    solver::yagber();
    write_freq_row();
  }
}

} // namespace yagi::runs
