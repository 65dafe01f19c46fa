// The far-field sums of PATT keep their bits where an element's weighted
// currents are very small or very large, or its phase factors very small
// (a position next to zero): the sums go on element by element from that
// element on. Each case puts a scaled inverse into ZMAT and compares the
// pattern, gain, back/front ratio, efficiency and feed impedance with the
// plain analysis of the same inverse. With the traps on, an underflow in
// the sums of the first element is reported before the phase of a later
// element beyond the sine's reach, as the element-by-element pass meets
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crosscheck/ref_solver.hpp"
#include "perf_helpers.hpp"
#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;
namespace solver = yagi::solver;

namespace {

using perf::same_bits;

struct BoundCase {
  const char* name;
  double pos3;  // position of element 3, metres
  int scaled;   // element whose currents are scaled (0: none)
  double scale; // factor of its rows of the inverse
};

const BoundCase CASES[] = {
    {"plain", 0.35, 0, 1.0},
    {"element 3 currents below 2^-400", 0.35, 3, 1e-130},
    {"element 4 currents above 2^400", 0.35, 4, 1e130},
    {"element 1 currents below 2^-400", 0.35, 1, 1e-130},
    {"last element currents above 2^400", 0.35, 5, 1e125},
    {"element 3 at 1e-160 m: phase factors below 2^-500", 1e-160, 0, 1.0},
};

xcheck::Design design(double pos3) {
  xcheck::Design d;
  d.nelem = 5;
  d.epos = {0.0, -0.45, -0.1, pos3, 0.8, 1.3};
  d.elen = {0.0, 0.51, 0.49, 0.465, 0.46, 0.455};
  d.erad = {0.0, 0.004, 0.004, 0.004, 0.004, 0.004};
  d.nant = 1;
  d.dist = 3.0;
  d.xant = d.yant = {0.0, 0.0};
  d.wavek = wave_number(144.0);
  return d;
}

} // namespace

TEST(FarFieldBounds, ScaledCurrentsAndTinyPhasesKeepTheBits) {
  for (const BoundCase& c : CASES) {
    SCOPED_TRACE(c.name);
    const xcheck::Design d = design(c.pos3);
    reset_blocks();
    scalrs.nelem = d.nelem;
    for (int i = 1; i <= d.nelem; ++i) {
      eltab.epos(i) = d.epos[i];
      eltab.elen(i) = d.elen[i];
      eltab.erad(i) = d.erad[i];
    }
    layout.nant = 1;
    layout.dist = d.dist;
    scalrs.wavek = d.wavek;
    solver::weical();
    std::vector<double> wpat(281);
    for (int i = 0; i <= 280; ++i) wpat[i] = patres.wpat(i);

    // The plain inverse, its rows and columns of one element scaled (it
    // stays symmetric), in both analyses.
    xcheck::Analysis a;
    xcheck::geometry(d, a);
    xcheck::impedance_matrix(d.wavek, a);
    xcheck::invert(a.nunk, a.zmat, a.ipiv);
    const int n = a.nunk;
    auto in_scaled = [&c](int q) { return (q - 1) / NSEG + 1 == c.scaled; };
    for (int q = 1; q <= n; ++q)
      for (int p = 1; p <= n; ++p)
        for (int times = (in_scaled(q) ? 1 : 0) + (in_scaled(p) ? 1 : 0);
             times > 0; --times) {
          a.z(q, p).re = a.z(q, p).re * c.scale;
          a.z(q, p).im = a.z(q, p).im * c.scale;
        }
    solver::geom();
    ASSERT_EQ(anthdr.nunk, n);
    for (int k = 0; k < n * n; ++k) zwork.zmat[k] = a.zmat[k];
    xcheck::currents_and_pattern(d, wpat, a);
    solver::patt();

    EXPECT_TRUE(same_bits(scalrs.zre, a.zre)) << "ZRE";
    EXPECT_TRUE(same_bits(scalrs.zim, a.zim)) << "ZIM";
    EXPECT_TRUE(same_bits(scalrs.eff, a.eff)) << "EFF";
    EXPECT_TRUE(same_bits(scalrs.bfrat, a.bfrat)) << "BFRAT " << scalrs.bfrat
                                                  << " against " << a.bfrat;
    EXPECT_TRUE(same_bits(scalrs.gain, a.gain)) << "GAIN " << scalrs.gain
                                                << " against " << a.gain;
    for (int i = 1; i <= 560; ++i)
      if (!same_bits(patres.pat(i), a.pat[i])) {
        ADD_FAILURE() << "PAT(" << i << ") " << patres.pat(i) << " against "
                      << a.pat[i];
        break;
      }
  }
}

// Runs PATT with the traps on: element 1 at position pos1, its outer
// currents set so that, weighted, their parts are w in magnitude, and
// element 2 beyond the sine's reach. Does not return.
static void underflow_then_far_phase(double pos1, double w) {
  const xcheck::Design d = design(0.35);
  reset_blocks();
  scalrs.nelem = d.nelem;
  for (int i = 1; i <= d.nelem; ++i) {
    eltab.epos(i) = d.epos[i];
    eltab.elen(i) = d.elen[i];
    eltab.erad(i) = d.erad[i];
  }
  xcheck::Analysis a;
  xcheck::geometry(d, a);
  xcheck::impedance_matrix(d.wavek, a);
  xcheck::invert(a.nunk, a.zmat, a.ipiv);
  eltab.epos(1) = pos1;
  eltab.epos(2) = 1e19; // phases beyond 2^63
  layout.nant = 1;
  layout.dist = d.dist;
  scalrs.wavek = d.wavek;
  yagi::runend::install_fault_handlers();
  yagi::runend::RoutineScope run("GETGAIN");
  solver::geom();
  for (int k = 0; k < a.nunk * a.nunk; ++k) zwork.zmat[k] = a.zmat[k];
  const double x = w / (8.0 * eltab.dlseg(1));
  const int feed = feeds.ifeed(1);
  for (int q : {1, 3}) zmat(q, feed) = zmat(feed, q) = Cplx{x, -x};
  solver::patt();
  std::_Exit(3);
}

// Terms of element 1 below the normal range: its weighted currents of
// 1e-306 times a sine below 0.002 (across the boom), or currents of 5e-121
// times the sines of a position of 1e-188 m. The element-by-element pass
// meets the underflow before the phases of element 2.
TEST(FarFieldBoundsDeathTest, UnderflowOfTheFirstElementBeforeALaterPhase) {
  EXPECT_EXIT(underflow_then_far_phase(-0.45, 1e-306),
              testing::ExitedWithCode(4), "Floating-point underflow in ROW");
  EXPECT_EXIT(underflow_then_far_phase(1e-188, 5e-121),
              testing::ExitedWithCode(4), "Floating-point underflow in ROW");
}
