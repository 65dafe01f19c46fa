// The fast analysis gives the same bits as the plain one that keeps and
// shares nothing (crosscheck/ref_solver.hpp): pattern weights, impedance
// matrix, inverse, currents, feed impedance, efficiency, back/front ratio,
// pattern and gain, for single antennas and stacks (offsets on both axes,
// antennas side by side on one line, different radii, equal elements), and
// through a sequence of analyses that change one thing at a time the way the
// runs do, so that nothing the program keeps from an earlier analysis can
// leak into a later one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/blocks.hpp"
#include "crosscheck/ref_solver.hpp"
#include "perf_helpers.hpp"
#include "solver/solver.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;
namespace solver = yagi::solver;

namespace {

using perf::from_blocks;
using perf::same_bits;
using perf::set_freq;

struct El {
  double pos, half, rad;
};

void set_antenna(std::vector<El> els) {
  scalrs.nelem = static_cast<int>(els.size());
  for (int i = 1; i <= scalrs.nelem; ++i) {
    eltab.epos(i) = els[i - 1].pos;
    eltab.elen(i) = els[i - 1].half;
    eltab.erad(i) = els[i - 1].rad;
  }
}

void set_layout(double dist, std::vector<std::pair<double, double>> offs) {
  layout.nant = static_cast<int>(offs.size());
  layout.dist = dist;
  for (int k = 1; k <= layout.nant; ++k) {
    layout.xant(k) = offs[k - 1].first;
    layout.yant(k) = offs[k - 1].second;
  }
}

std::vector<El> ten_element() {
  return {{0.0, 0.512, 0.005},  {0.38, 0.494, 0.005}, {0.56, 0.468, 0.004},
          {0.90, 0.462, 0.004}, {1.32, 0.458, 0.004}, {1.80, 0.454, 0.004},
          {2.32, 0.450, 0.004}, {2.86, 0.447, 0.004}, {3.42, 0.445, 0.004},
          {3.99, 0.442, 0.004}};
}

struct Case {
  const char* name;
  void (*setup)();
};

const Case CASES[] = {
    {"single 3 elements 14 MHz",
     [] {
       set_antenna({{0.0, 5.3, 0.01}, {2.0, 5.0, 0.01}, {4.5, 4.7, 0.01}});
       set_layout(3.0, {{0.0, 0.0}});
       set_freq(14.175);
     }},
    {"single 10 elements, two radii",
     [] {
       set_antenna(ten_element());
       set_layout(3.0, {{0.0, 0.0}});
       set_freq(144.3);
     }},
    {"single 20 elements",
     [] {
       std::vector<El> e = ten_element();
       for (int i = 10; i < 20; ++i)
         e.push_back({e[i - 1].pos + 0.6, e[i - 1].half - 0.002, 0.004});
       set_antenna(e);
       set_layout(3.0, {{0.0, 0.0}});
       set_freq(144.3);
     }},
    // Equal directors, equally spaced: many pairs of equal length and radius.
    {"single 8 elements, equal directors",
     [] {
       set_antenna({{0.0, 0.51, 0.004},
                    {0.4, 0.49, 0.004},
                    {0.8, 0.46, 0.004},
                    {1.2, 0.46, 0.004},
                    {1.6, 0.46, 0.004},
                    {2.0, 0.46, 0.004},
                    {2.4, 0.46, 0.004},
                    {2.8, 0.46, 0.004}});
       set_layout(3.0, {{0.0, 0.0}});
       set_freq(144.0);
     }},
    {"3 x 4 elements, offsets on both axes, two radii",
     [] {
       set_antenna({{0.0, 0.508, 0.005},
                    {0.42, 0.488, 0.005},
                    {0.72, 0.468, 0.003},
                    {1.15, 0.460, 0.003}});
       set_layout(1.8, {{0.0, 0.0}, {0.5, 1.0}, {-0.25, 2.0}});
       set_freq(145.0);
     }},
    {"2 x 2 grid of 5 elements",
     [] {
       set_antenna({{0.0, 0.51, 0.004},
                    {0.4, 0.492, 0.004},
                    {0.7, 0.462, 0.004},
                    {1.15, 0.456, 0.004},
                    {1.7, 0.45, 0.004}});
       set_layout(2.0, {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}});
       set_freq(144.3);
     }},
    // Side by side on the element axis: pairs of antennas on one line.
    {"3 x 3 elements side by side",
     [] {
       set_antenna({{0.0, 0.51, 0.004}, {0.4, 0.49, 0.004}, {0.75, 0.465, 0.004}});
       set_layout(1.2, {{-1.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}});
       set_freq(144.3);
     }},
    {"18 x 2 elements, 108 unknowns",
     [] {
       set_antenna({{0.0, 0.51, 0.003}, {0.4, 0.49, 0.003}});
       std::vector<std::pair<double, double>> offs;
       for (int k = 0; k < 18; ++k) offs.push_back({0.0, double(k)});
       set_layout(1.6, offs);
       set_freq(144.0);
     }},
    // Copies listed out of order, two of them at the same place.
    {"4 x 3 elements, coinciding and unordered copies",
     [] {
       set_antenna({{0.0, 0.51, 0.004}, {0.4, 0.49, 0.003}, {0.75, 0.465, 0.004}});
       set_layout(1.7, {{0.0, 2.0}, {0.0, 0.0}, {0.5, 1.0}, {0.0, 2.0}});
       set_freq(146.0);
     }},
};

// The plain analysis of the antenna in the blocks, with the program's own
// pattern weights; zmat keeps the matrix as filled, a.zmat its inverse.
struct Reference {
  std::vector<Cplx> zmat;
  xcheck::Analysis a;
};

Reference reference() {
  const xcheck::Design d = from_blocks();
  std::vector<double> wpat(281);
  for (int i = 0; i <= 280; ++i) wpat[i] = patres.wpat(i);
  Reference r;
  xcheck::geometry(d, r.a);
  xcheck::impedance_matrix(d.wavek, r.a);
  r.zmat = r.a.zmat;
  xcheck::invert(r.a.nunk, r.a.zmat, r.a.ipiv);
  xcheck::currents_and_pattern(d, wpat, r.a);
  return r;
}

// Compares every result of the last analysis with the plain analysis of
// the same antenna; returns false (with failures added) at a difference.
bool check_analysis(const std::string& what) {
  SCOPED_TRACE(what);
  const xcheck::Analysis ref = reference().a;
  const int n = ref.nunk;
  EXPECT_EQ(anthdr.nunk, n);
  if (anthdr.nunk != n) return false;
  for (int k = 1; k <= n; ++k)
    if (!same_bits(zwork.cur(k), ref.cur[k])) {
      ADD_FAILURE() << "CUR(" << k << ") differs: " << zwork.cur(k).re << ","
                    << zwork.cur(k).im << " against " << ref.cur[k].re << ","
                    << ref.cur[k].im;
      return false;
    }
  for (int k = 0; k < n * n; ++k)
    if (!same_bits(zwork.zmat[k], ref.zmat[k])) {
      ADD_FAILURE() << "inverse differs at flat position " << k + 1;
      return false;
    }
  EXPECT_TRUE(same_bits(scalrs.zre, ref.zre)) << "ZRE";
  EXPECT_TRUE(same_bits(scalrs.zim, ref.zim)) << "ZIM";
  EXPECT_TRUE(same_bits(scalrs.eff, ref.eff)) << "EFF";
  EXPECT_TRUE(same_bits(scalrs.bfrat, ref.bfrat)) << "BFRAT";
  EXPECT_TRUE(same_bits(scalrs.gain, ref.gain)) << "GAIN";
  for (int i = 1; i <= 560; ++i)
    if (!same_bits(patres.pat(i), ref.pat[i])) {
      ADD_FAILURE() << "PAT(" << i << ") differs";
      return false;
    }
  return !::testing::Test::HasFailure();
}

bool check_weights(const std::string& what) {
  SCOPED_TRACE(what);
  const std::vector<double> ref = xcheck::weights(from_blocks());
  for (int i = 0; i <= 280; ++i)
    if (!same_bits(patres.wpat(i), ref[i])) {
      ADD_FAILURE() << "WPAT(" << i << ") differs: " << patres.wpat(i)
                    << " against " << ref[i];
      return false;
    }
  return true;
}

} // namespace

// Each step on its own: the matrix after the fill, the inverse, and then
// every result, against the plain analysis.
TEST(BitExact, EveryStepOfOneAnalysis) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    reset_blocks();
    c.setup();
    solver::weical();
    if (!check_weights("weights")) continue;
    const Reference ref = reference();
    const int n = ref.a.nunk;
    solver::geom();
    solver::calz();
    ASSERT_EQ(anthdr.nunk, n);
    bool same = true;
    for (int k = 0; k < n * n && same; ++k)
      if (!same_bits(zwork.zmat[k], ref.zmat[k])) {
        ADD_FAILURE() << "ZMAT differs at row " << k % n + 1 << ", column "
                      << k / n + 1;
        same = false;
      }
    if (!same) continue;
    solver::lineq();
    for (int k = 0; k < n * n && same; ++k)
      if (!same_bits(zwork.zmat[k], ref.a.zmat[k])) {
        ADD_FAILURE() << "inverse differs at flat position " << k + 1;
        same = false;
      }
    if (!same) continue;
    solver::patt();
    check_analysis("results");
    // The same analysis again, whole: what was kept gives the same bits.
    solver::yagber();
    check_analysis("second analysis");
  }
}

// The optimiser's way: one parameter moved at a time and back, then all of
// them at once; elements made equal, then different again.
TEST(BitExact, AnalysesThatMoveOneParameterAtATime) {
  const Case* cases[] = {&CASES[1], &CASES[4], &CASES[6]};
  for (const Case* c : cases) {
    SCOPED_TRACE(c->name);
    reset_blocks();
    c->setup();
    solver::weical();
    solver::yagber();
    ASSERT_TRUE(check_analysis("base"));
    const int nelem = scalrs.nelem;
    for (int i = 1; i <= nelem; ++i) {
      const double len = eltab.elen(i), pos = eltab.epos(i);
      eltab.elen(i) = len - 9.999999747378752E-06;
      solver::yagber();
      ASSERT_TRUE(check_analysis("half length " + std::to_string(i) + " down"));
      eltab.elen(i) = len;
      if (i > 1) {
        eltab.epos(i) = pos - 1.9999999494757503E-05;
        solver::yagber();
        ASSERT_TRUE(check_analysis("position " + std::to_string(i) + " down"));
        eltab.epos(i) = pos;
      }
    }
    for (int i = 1; i <= nelem; ++i) {
      eltab.elen(i) = eltab.elen(i) * 1.001;
      if (i > 1) eltab.epos(i) = eltab.epos(i) + 0.003 * i;
    }
    solver::yagber();
    ASSERT_TRUE(check_analysis("trial step"));
    // Element 3 takes the length and radius of element 2, then a new radius.
    eltab.elen(3) = eltab.elen(2);
    eltab.erad(3) = eltab.erad(2);
    solver::yagber();
    ASSERT_TRUE(check_analysis("equal elements"));
    eltab.erad(3) = eltab.erad(2) * 0.75;
    solver::yagber();
    ASSERT_TRUE(check_analysis("new radius"));
  }
}

// The sweeps' way: a new frequency or a new stacking distance, new weights,
// then the analysis; and a changed layout between analyses.
TEST(BitExact, NewFrequencyDistanceAndLayout) {
  reset_blocks();
  CASES[4].setup();
  for (double mhz : {143.0, 144.0, 147.5, 144.0}) {
    set_freq(mhz);
    solver::weical();
    ASSERT_TRUE(check_weights("weights at " + std::to_string(mhz) + " MHz"));
    solver::yagber();
    ASSERT_TRUE(check_analysis("analysis at " + std::to_string(mhz) + " MHz"));
  }
  for (double dist : {1.5, 1.75, 2.5, 1.5}) {
    layout.dist = dist;
    solver::weical();
    ASSERT_TRUE(check_weights("weights at " + std::to_string(dist) + " m"));
    solver::yagber();
    ASSERT_TRUE(check_analysis("analysis at " + std::to_string(dist) + " m"));
  }
  // Another antenna of the same size with the same fill constants.
  layout.yant(3) = 1.0;
  layout.xant(2) = 0.0;
  solver::weical();
  ASSERT_TRUE(check_weights("new layout"));
  solver::yagber();
  ASSERT_TRUE(check_analysis("new layout"));
  // Fewer antennas, then more again.
  layout.nant = 2;
  solver::weical();
  solver::yagber();
  ASSERT_TRUE(check_analysis("two antennas"));
  layout.nant = 3;
  solver::weical();
  solver::yagber();
  ASSERT_TRUE(check_analysis("three antennas again"));
}

// Without offsets the weights do not depend on the frequency or the
// distance; with one offset they do again. Every call against the plain
// weights.
TEST(BitExact, WeightsOfLayoutsWithoutOffsets) {
  reset_blocks();
  CASES[0].setup();
  for (double mhz : {13.9, 14.0, 14.35, 14.0}) {
    set_freq(mhz);
    solver::weical();
    ASSERT_TRUE(check_weights("one antenna at " + std::to_string(mhz) + " MHz"));
  }
  set_layout(2.0, {{0.0, 0.0}, {0.0, 0.0}});
  for (double dist : {0.0, 2.0, 3.5}) {
    layout.dist = dist;
    solver::weical();
    ASSERT_TRUE(check_weights("two antennas at one place, " +
                              std::to_string(dist) + " m"));
  }
  layout.yant(2) = 0.5;
  for (double dist : {2.0, 3.5}) {
    layout.dist = dist;
    solver::weical();
    ASSERT_TRUE(check_weights("second antenna offset, " + std::to_string(dist) +
                              " m"));
  }
  layout.yant(2) = 0.0;
  solver::weical();
  ASSERT_TRUE(check_weights("offset taken back"));
  solver::yagber();
  ASSERT_TRUE(check_analysis("analysis"));
}
