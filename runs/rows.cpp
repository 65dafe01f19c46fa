// The table rows of the two sweeps: the figures of the last analysis that
// both rows show (gain and front/back ratio in dB, reflection coefficient,
// SWR), formed once per row and in that order, then the row written to the
// console and to the output file.
#include "figures/figures.hpp"
#include "model/blocks.hpp"
#include "runs/sweep.hpp"
#include "textio/records.hpp"

namespace yagi::runs {

using model::anthdr;
using model::layout;
using model::scalrs;

namespace {

struct RowFigures {
  double gdb;  // gain over the half-wave dipole, dB
  double fbdb; // front/back ratio, dB
  double rho;  // reflection coefficient against 50 ohms
  double swr;
};

RowFigures row_figures() {
  RowFigures f;
  f.gdb = figures::gain_db(scalrs.gain);
  f.fbdb = figures::fb_db(scalrs.bfrat);
  f.rho = figures::rho50(scalrs.zre, scalrs.zim);
  f.swr = figures::swr(f.rho);
  return f;
}

} // namespace

void write_stack_row() {
  static const textio::Layout ROW(
      "(F7.2, F8.2, F9.4, F8.3, 2F8.2, F7.1, F7.2)");
  const RowFigures f = row_figures();
  for (int ch : {textio::CH_CONSOLE, textio::CH_OUTPUT}) {
    textio::write(ch, ROW,
                  {layout.dist, anthdr.fmhz, f.gdb, 100.0 * scalrs.eff,
                   scalrs.zre, scalrs.zim, f.fbdb, f.swr});
  }
}

void write_freq_row() {
  static const textio::Layout ROW(
      "(F8.2, F9.4, F8.3, 2F8.2, F7.1, F7.2, F9.3)");
  const RowFigures f = row_figures();
  for (int ch : {textio::CH_CONSOLE, textio::CH_OUTPUT}) {
    // The last item is formed anew for each record, after the other seven.
    const double eff = 100.0 * scalrs.eff;
    const double rdb = figures::rho_db(f.rho);
    textio::write(ch, ROW,
                  {anthdr.fmhz, f.gdb, eff, scalrs.zre, scalrs.zim, f.fbdb,
                   f.swr, rdb});
  }
}

} // namespace yagi::runs
