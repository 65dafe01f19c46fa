// RUV, the main program: installs the fault handling, reads the antenna,
// the stacking layout and the merit values, reads the run mode from
// MODE.DAT and starts the one run it names; then ends the program.
#include "app/ruv.hpp"

#include "input/inyag.hpp"
#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "runs/runs.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::app {

using model::weight;

void ruv() {
  runend::install_fault_handlers();
  runend::RoutineScope scope("RUV");
  static const textio::Layout MODE_L("(I4)");

  input::inyag();

  textio::open(textio::CH_INPUT, "MODE.DAT", false);
  textio::read(textio::CH_INPUT, MODE_L, {weight.mode});
  textio::close(textio::CH_INPUT);

  if (weight.mode == 0) {
    optimiser::getopt();
  } else if (weight.mode == 1) {
    runs::getfre();
  } else if (weight.mode == 2) {
    runs::getruv();
  } else if (weight.mode == 3) {
    runs::getgain();
  } else {
    textio::write_free(textio::CH_CONSOLE,
                       {textio::Item::text("ERROR IN MODE.DAT")});
  }
  runend::stop();
}

} // namespace yagi::app
