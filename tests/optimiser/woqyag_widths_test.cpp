// WOQ.YAG and the dimension echo at the edges of their fields: a header
// whose values overflow, half lengths on both sides of 10 m, and an echo
// whose first value takes the console's line-control column.
#include <gtest/gtest.h>

#include <string>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "support/console.hpp"
#include "support/files.hpp"
#include "support/scratch.hpp"
#include "runend/cleanup.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;

namespace {

// A scratch directory that is the working directory while it lives; the
// writer's own file is removed as the end of a run would remove it.
class InScratch : public support::InScratch {
public:
  InScratch() : support::InScratch("yagi-woq-widths") {}
  ~InScratch() { yagi::runend::detail::remove_file_at_end(); }
};

// A stacking distance of 9.996 m (which rounds to 10.00), a target
// resistance of 1000 ohms and a weight of 100000 do not fit the header's
// fields; a half length of 9999.999 mm keeps a blank before it, one of
// 10000 mm fills its field and touches the position; the echo's first
// value of 12000 mm puts its "1" in the control column, which the console
// takes as a new page.
TEST(DesignFile, FieldsAtTheirWidths) {
  const InScratch scratch;
  reset_blocks();
  layout.nant = 1;
  layout.dist = 9.996;
  weight = Weight{100000.0, 0.1, 1.0, 0.01, 1000.0, 0};
  scalrs.freq(1) = 144.0;
  scalrs.ifr = 1;
  scalrs.nelem = 3;
  const double pos[3] = {0.0, 1.0, 2.5}, len[3] = {12.0, 9.999999, 10.0};
  for (int i = 1; i <= 3; ++i) {
    eltab.epos(i) = pos[i - 1];
    eltab.elen(i) = len[i - 1];
    eltab.erad(i) = 0.005;
  }
  scalrs.gain = 2.0;
  scalrs.bfrat = 0.5;
  scalrs.eff = 0.9;
  scalrs.zre = 30.0;
  scalrs.zim = -5.0;
  const std::string echo = support::console_output(yagi::optimiser::woqyag);

  EXPECT_EQ(support::slurp("WOQ.YAG"),
            "WOQ  1 STACKED AT ****m TO***** Ohms.  CNTRL:*******  0.100  1.000  0.010\r\n"
            " 144.000   MHz\r\n"
            " 3 elements, millimeters\r\n"
            "           10.000\r\n"
            "    0.00012000.000\r\n"
            " 1000.000 9999.999\r\n"
            " 2500.00010000.000\r\n"
            "G=  2.000 ( 3.010dB)   F/B=0.500000  EFF= 0.900000%  Z=  30.000  -5.000\r\n");
  EXPECT_EQ(echo, "\r\n\f2000.000 9999.99910000.000"
                  "\r\n   0.000 1000.000 2500.000");
}

} // namespace
