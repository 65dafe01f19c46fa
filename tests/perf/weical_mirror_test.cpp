// The pattern weights of layouts whose antennas repeat or mirror each other
// (centred grids, copies, signed zeros, the largest layout) and of layouts
// without offsets at distances whose products with the grid are extreme:
// every weight the same bits as the plain weights, which form the sine and
// cosine of every phase of every antenna. And a whole run whose distance
// is so small that the phases of a layout without offsets underflow: the
// underflow is still reported in WEICAL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crosscheck/ref_solver.hpp"
#include "perf_helpers.hpp"
#include "e2e/e2e_helpers.hpp"
#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;

namespace {

struct LayoutCase {
  const char* name;
  double dist;
  std::vector<std::pair<double, double>> offs;
};

std::vector<std::pair<double, double>> centred_grid(int nx, int ny) {
  std::vector<std::pair<double, double>> offs;
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x)
      offs.push_back({x - (nx - 1) / 2.0, y - (ny - 1) / 2.0});
  return offs;
}

const LayoutCase CASES[] = {
    {"2 x 2 centred", 2.0, {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}}},
    {"3 x 3 centred, signed zeros",
     1.7,
     {{-1.0, -1.0}, {0.0, -1.0}, {1.0, -1.0}, {-1.0, -0.0}, {0.0, 0.0},
      {1.0, 0.0}, {-1.0, 1.0}, {-0.0, 1.0}, {1.0, 1.0}}},
    {"mirror images and copies out of order",
     2.3,
     {{0.3, 1.2}, {0.0, 0.0}, {-0.3, -1.2}, {0.3, 1.2}, {-0.3, -1.2},
      {0.3, -1.2}, {-0.3, 1.2}}},
    {"mirror pairs on one line", 1.4, {{-2.0, 0.0}, {-1.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}}},
    {"mirrored on one axis only", 1.9, {{0.5, 1.0}, {-0.5, 1.0}, {0.5, -1.0}}},
    {"6 x 6 centred, every offset table entry", 1.5, centred_grid(6, 6)},
    {"zero offsets of both signs", 2.0, {{0.0, 0.0}, {-0.0, -0.0}, {0.0, -0.0}}},
    {"no offsets, distance tiny", 1e-300, {{0.0, 0.0}, {0.0, 0.0}, {-0.0, 0.0}}},
    {"no offsets, distance huge", 1e290, {{0.0, 0.0}, {0.0, -0.0}}},
    {"no offsets, distance zero", 0.0, {{0.0, 0.0}, {0.0, 0.0}}},
    {"offsets, distance zero", 0.0, {{0.5, 0.5}, {-0.5, -0.5}}},
};

using perf::same_bits;
using perf::set_freq;

void put_layout(const LayoutCase& c) {
  layout.nant = static_cast<int>(c.offs.size());
  layout.dist = c.dist;
  for (int k = 1; k <= layout.nant; ++k) {
    layout.xant(k) = c.offs[k - 1].first;
    layout.yant(k) = c.offs[k - 1].second;
  }
}


// The program's weights against the plain ones; the first difference fails.
void expect_plain_weights(const std::string& what) {
  SCOPED_TRACE(what);
  const std::vector<double> ref = xcheck::weights(perf::from_blocks());
  for (int i = 0; i <= 280; ++i)
    if (!same_bits(patres.wpat(i), ref[i])) {
      ADD_FAILURE() << "WPAT(" << i << ") " << patres.wpat(i) << " against "
                    << ref[i];
      return;
    }
}

} // namespace

// Each layout at two frequencies, one after the other, so that what WEICAL
// keeps from one call meets every change of layout.
TEST(WeightsOfRepeatedAntennas, SameBitsAsEveryPhaseFormed) {
  reset_blocks();
  for (const LayoutCase& c : CASES) {
    put_layout(c);
    for (double mhz : {144.0, 146.5}) {
      set_freq(mhz);
      yagi::solver::weical();
      expect_plain_weights(std::string(c.name) + " at " + std::to_string(mhz) +
                           " MHz");
    }
  }
}

// The phases of an antenna without offsets are zero, but forming them from
// a distance of 1E-305 m underflows (KD*sin*cos below the smallest normal
// number) before the product with the zero offset: the run ends with the
// underflow report in WEICAL, as with any other layout, and only there
// (a distance of 1E-300 m passes).
TEST(WeightsOfRepeatedAntennas, UnderflowingPhasesOfALayoutWithoutOffsets) {
  const char* const input =
      "tiny distance\r\n144 145 146 MHZ\r\n3 ELEMENTS MILLIMETERS\r\n"
      "DIAMETER 6\r\n0 527\r\n414 486\r\n620 465\r\n";
  struct Case {
    const char* dist;
    int status;
    const char* err;
  } cases[] = {
      {"1.0E-305", 4,
       "\r\nFloating-point underflow in WEICAL\r\nCalled by GETGAIN\r\n"
       "Called by RUV\r\n"},
      {"1.0E-300", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dist);
    e2e::RunDir d;
    e2e::spit(d / "INPUT.YAG", input);
    e2e::spit(d / "CONFIG.DAT", std::string("    1 ") + c.dist +
                                    "   2.25000   3.75000   0.37500\r\n"
                                    "     0.000     0.000\r\n");
    e2e::spit(d / "WEIGHTS.DAT",
              "    1.0000    0.1000    1.0000    0.0100   50.0000\r\n");
    e2e::spit(d / "MODE.DAT", "   3\r\n");
    const e2e::Result r = d.run(60);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}
