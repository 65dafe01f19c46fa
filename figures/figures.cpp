// Derived figures of an analysis (gain and front/back ratio in dB,
// reflection coefficient and SWR against 50 ohms, reflection coefficient in
// dB), the one-line summary record and the first three records of the
// dimension block. Every logarithm is natural, divided by ln 10 afterwards;
// the order of the operations is the one written in each function.
#include "figures/figures.hpp"

#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::figures {

using model::eltab;
using model::scalrs;
using runend::fault;
using runend::FaultKind;
using runend::flog;
using runend::fsqrt;

// A divisor of exactly zero ends the run as a division by zero whether or
// not the hardware traps are armed.
static double checked_div(double num, double den) {
  if (den == 0.0) fault(FaultKind::FpDivByZero);
  return num / den;
}

double gain_db(double gain) { return flog(gain) * 10.0 / flog(10.0); }

double fb_db(double bfrat) { return flog(bfrat) * 10.0 / -flog(10.0); }

double rho50(double zre, double zim) {
  const double den = (zre + 50.0) * (zre + 50.0) + zim * zim;
  const double num = (zre - 50.0) * (zre - 50.0) + zim * zim;
  return fsqrt(checked_div(num, den));
}

double swr(double rho) { return checked_div(1.0 + rho, 1.0 - rho); }

double rho_db(double rho) { return flog(rho) * 20.0 / flog(10.0); }

void write_summary(int channel, double gdb) {
  static const textio::Layout L(
      R"(("G=", F7.3, " (", F6.3, "dB)   F/B=", F8.6, "  EFF=", F9.6, "%  Z=", F8.3, F8.3))");
  textio::write(channel, L,
                {scalrs.gain, gdb, scalrs.bfrat, scalrs.eff, scalrs.zre,
                 scalrs.zim});
}

void write_dimension_head(int channel) {
  static const textio::Layout FRQ(R"((F8.3, "   MHz"))");
  static const textio::Layout NEL(R"((I2, " elements, millimeters"))");
  static const textio::Layout DIA(R"(("           ", F6.3))");
  textio::write(channel, FRQ, {scalrs.freq(scalrs.ifr)});
  textio::write(channel, NEL, {scalrs.nelem});
  textio::write(channel, DIA, {2.0 * model::MM_PER_M * eltab.erad(1)});
}

} // namespace yagi::figures
