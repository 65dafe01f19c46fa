// The kernel tables of unequal pairs are formed two values at a time with
// the traps held, and formed again one at a time where that raises
// anything or gives up: whole runs whose pair kernels fault end with the
// report of the fill one value at a time (a wire so thin that its squared
// radius vanishes beside z^2 and the logarithm's argument divides by zero;
// an element beyond the sine's reach).
#include <gtest/gtest.h>

#include "e2e/e2e_helpers.hpp"

TEST(PairKernels, FaultsOfThePairKernelsReportedAsTheFillMeetsThem) {
  struct Case {
    const char* what;
    const char* input;
    const char* config;
    const char* err;
  } const cases[] = {
      {"wires of 1E-13 m beside each other on their axis",
       "thin wires\r\n144 145 146 MHZ\r\n3 ELEMENTS MILLIMETERS\r\n"
       "DIAMETER 0.0000000001\r\n0 527\r\n414 486\r\n620 465\r\n",
       "    2   0.50000   2.00000   3.00000   0.50000\r\n"
       "     0.000     0.000\r\n     1.000     0.000\r\n",
       "\r\nFloating-point division by zero in BER\r\nCalled by CALZ\r\n"
       "Called by YAGBER\r\nCalled by GETGAIN\r\nCalled by RUV\r\n"},
      {"an element at 10^19 m",
       "far element\r\n144 145 146 MHZ\r\n3 ELEMENTS MILLIMETERS\r\n"
       "DIAMETER 6\r\n0 527\r\n414 486\r\n10000000000000000000000 465\r\n",
       "    1   3.00000   2.00000   3.00000   0.50000\r\n"
       "     0.000     0.000\r\n",
       "\r\nArgument of sine or cosine too large in BER\r\nCalled by CALZ\r\n"
       "Called by YAGBER\r\nCalled by GETGAIN\r\nCalled by RUV\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::RunDir d;
    e2e::spit(d / "INPUT.YAG", c.input);
    e2e::spit(d / "CONFIG.DAT", c.config);
    e2e::spit(d / "WEIGHTS.DAT",
              "    1.0000    0.1000    1.0000    0.0100   50.0000\r\n");
    e2e::spit(d / "MODE.DAT", "   3\r\n");
    const e2e::Result r = d.run(60);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, c.err);
  }
}
