// INYAG, second half: the stacking layout from CONFIG.DAT, the merit values
// from WEIGHTS.DAT, then the design frequency, the working frequency and the
// wave number. A missing file is created empty by its open and ends the run
// at its first read.
#include "input/layoutfiles.hpp"

#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::input {

using model::anthdr;
using model::layout;
using model::scalrs;
using model::weight;
using textio::CH_INPUT;
using textio::Layout;

void read_layout_files() {
  static const Layout L_STACK(R"((I5, 4F10.5))");
  static const Layout L_OFFSETS(R"((2F10.3))");
  static const Layout L_WEIGHTS(R"((5F10.4))");
  static const Layout L_TOO_MANY(
      R"L((" TOO MANY ANTENNAS IN CONFIG.DAT (AT MOST 36)"))L");

  textio::open(CH_INPUT, "CONFIG.DAT", false);
  textio::read(CH_INPUT, L_STACK,
               {layout.nant, layout.dist, layout.dstart, layout.dend,
                layout.dstep});
  // The offset tables hold 36 antennas: a longer layout is refused before
  // any offset is stored.
  if (layout.nant > model::MAXANT) {
    textio::write(textio::CH_CONSOLE, L_TOO_MANY, {});
    runend::stop();
  }
  for (int k = 1; k <= layout.nant; ++k)
    textio::read(CH_INPUT, L_OFFSETS, {layout.xant(k), layout.yant(k)});
  textio::close(CH_INPUT);

  textio::open(CH_INPUT, "WEIGHTS.DAT", false);
  textio::read(CH_INPUT, L_WEIGHTS,
               {weight.effwei, weight.zwei, weight.bkwei, weight.xzwei,
                weight.znom});
  textio::close(CH_INPUT);

  // Design frequency: the second one when given and not 0, else the first.
  scalrs.ifr = 2;
  if (scalrs.freq(2) == 0.0) scalrs.ifr = 1;
  anthdr.fmhz = scalrs.freq(scalrs.ifr);
  scalrs.wavek = model::wave_number(anthdr.fmhz);
}

} // namespace yagi::input
