// GEOM: sizes of the linear system and the feed table, the limit messages,
// the length correction and the copies of antenna 1 across the stack.
#include <gtest/gtest.h>

#include <vector>

#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "textio/harness_hooks.hpp"
#include "solver_setup.hpp"

using namespace yagi::model;
using namespace solver_test;

namespace {

// Fills only the entries of antenna 1, with equal lengths and radii and positions 0.3 m apart. A
// count of zero sets NELEM and leaves the element entries as they were.
void uniform_antenna(int nelem) {
  scalrs.nelem = nelem;
  for (int i = 1; i <= nelem; ++i) {
    eltab.epos(i) = 0.3 * i;
    eltab.elen(i) = 0.5;
    eltab.erad(i) = 0.002;
  }
}

} // namespace

TEST(Geom, SizesAndFeedTable) {
  struct Case {
    int nelem, nant, nelt, nunk, kdiag, kstep;
    std::vector<int> ifeed;
  };
  // The expected sizes follow from the first two columns: NELT = nelem * nant, NUNK = 3 * NELT,
  // KDIAG = 2 * NUNK + 2 and KSTEP = 3 * NUNK + 3. Feed m sits at 5 + 3 * nelem * (m - 1), so 12 x
  // 3 gives 36 elements, 108 unknowns, 218, 327 and feeds 5, 41, 77.
  const Case cases[] = {
      {12, 3, 36, 108, 218, 327, {5, 41, 77}},
      {4, 3, 12, 36, 74, 111, {5, 17, 29}},
      {2, 18, 36, 108, 218, 327,
       {5, 11, 17, 23, 29, 35, 41, 47, 53, 59, 65, 71, 77, 83, 89, 95, 101, 107}},
      {3, 1, 3 * 1, 9, 20, 30, {5}},
      // Equal to the feed limit: passes.
      {1, 32, 32, 96, 194, 291, {5,  8,  11, 14, 17, 20, 23, 26, 29, 32, 35,
                                 38, 41, 44, 47, 50, 53, 56, 59, 62, 65, 68,
                                 71, 74, 77, 80, 83, 86, 89, 92, 95, 98}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nelem << " x " << c.nant);
    reset_blocks();
    uniform_antenna(c.nelem);
    set_column(c.nant, 2.0);
    // The marker value differs from the unit excitation, so entries that GEOM wrote can be told
    // from those it left alone.
    for (int m = 1; m <= MAXFED; ++m) feeds.vfeed(m) = Cplx{7.0, 7.0};
    yagi::solver::geom();
    EXPECT_EQ(eltab.nelt, c.nelt);
    EXPECT_EQ(anthdr.nunk, c.nunk);
    EXPECT_EQ(scalrs.kdiag, c.kdiag);
    EXPECT_EQ(scalrs.kstep, c.kstep);
    EXPECT_EQ(scalrs.nt, 8);
    EXPECT_EQ(feeds.nfeed, c.nant);
    // This has to stop the test on a mismatch, because the loop below indexes the expected list up
    // to nant.
    ASSERT_EQ(static_cast<int>(c.ifeed.size()), c.nant);
    for (int m = 1; m <= c.nant; ++m) {
      EXPECT_EQ(feeds.ifeed(m), c.ifeed[static_cast<unsigned>(m - 1)]) << m;
      EXPECT_EQ(feeds.vfeed(m), (Cplx{1.0, 0.0})) << m;
    }
    // Feed entries beyond NFEED are left alone.
    if (c.nant < MAXFED) {
      EXPECT_EQ(feeds.vfeed(c.nant + 1), (Cplx{7.0, 7.0}));
    }
  }
}

// The limit messages: free-form console output, then the stop (status 0).
TEST(GeomDeathTest, LimitMessages) {
  struct Case {
    int nelem, nant;
    const char* console;
  };
  // Each row shows which limit speaks first. 6 x 8 exceeds both the element limit (48 > 45) and
  // the segment limit (144 > 108), yet only the element message appears. 5 x 9 has exactly 45
  // elements and passes on to the segment check. 1 x 34 has 102 unknowns, so only the feed count
  // stops it.
  const Case cases[] = {
      {6, 8, "\r\nTOO MANY ELEMENTS          48          45\r\n"},
      {5, 9, "\r\nTOO MANY SEGMENTS         135         108\r\n"},
      {2, 19, "\r\nTOO MANY SEGMENTS         114         108\r\n"},
      {1, 34, "\r\nTOO MANY FEEDS NF\r\n"},
      {0, 33, "\r\nTOO MANY FEEDS NF\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nelem << " x " << c.nant);
    const ScratchFiles scratch;
    const std::string out = scratch.path("geom_limit.txt");
    // The block runs in a child process, so its changes to the shared blocks don't reach this one
    // and its output comes back through the file. If GEOM returned, the exit status would be 3 and
    // the expectation of 0 would fail.
    EXPECT_EXIT(
        {
          const support::Redirect console(out);
          reset_blocks();
          uniform_antenna(c.nelem);
          set_column(c.nant, 2.0);
          yagi::solver::geom();
          std::fprintf(stderr, "geom returned\n");
          std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(slurp(out), c.console);
  }
}

// Radius 0.005 m, half length 0.5 m.
TEST(Geom, LengthCorrectionAndLoss) {
  reset_blocks();
  set_antenna({{0.0, 0.5, 0.005}, {0.2, 0.5, 0.005}});
  set_layout(1.0, {{0.0, 0.0}});
  yagi::solver::geom();
  // Sixteen DLSEG make up the corrected half length, so dividing by the nominal 0.5 leaves the
  // relative lengthening, about 3.7 percent.
  const double s = eltab.dlseg(1) * 16.0 / 0.5 - 1.0;
  EXPECT_NEAR(s, 0.0374602528, 1e-10);
  EXPECT_NEAR(eltab.dlseg(1), 0.0324206329, 1e-10);
  EXPECT_NEAR(16.0 * eltab.dlseg(1), 0.5187301264, 1e-10);
  EXPECT_NEAR(eltab.rloss(1), 0.0440000003, 1e-10);
  // The single-precision loss constant, not 0.00022 itself.
  EXPECT_NE(eltab.rloss(1), 0.00022 / 0.005);
}

// A fat element (radius/half length above about 0.456) is shortened.
TEST(Geom, FatElementIsShortened) {
  reset_blocks();
  // The ratios are 0.05 / 0.1 = 0.5 and 0.04 / 0.1 = 0.4, one on each side of the threshold.
  set_antenna({{0.0, 0.1, 0.05}, {0.2, 0.1, 0.04}});
  set_layout(1.0, {{0.0, 0.0}});
  yagi::solver::geom();
  EXPECT_LT(16.0 * eltab.dlseg(1), 0.1);
  EXPECT_GT(16.0 * eltab.dlseg(2), 0.1);
}

TEST(Geom, CopiesAndOffsets) {
  reset_blocks();
  set_antenna({{0.0, 1.05, 0.006}, {0.7, 1.0, 0.005}, {1.6, 0.95, 0.004}});
  set_layout(3.0, {{0.0, 0.0}, {0.0, 1.0}});
  yagi::solver::geom();
  ASSERT_EQ(eltab.nelt, 6);
  for (int i = 1; i <= 3; ++i) {
    // With three elements per antenna, element i of antenna 2 is entry i + 3.
    const int j = i + 3;
    EXPECT_EQ(eltab.epos(j), eltab.epos(i));
    EXPECT_EQ(eltab.elen(j), eltab.elen(i));
    EXPECT_EQ(eltab.erad(j), eltab.erad(i));
    EXPECT_EQ(eltab.dlseg(j), eltab.dlseg(i));
    EXPECT_EQ(eltab.rloss(j), eltab.rloss(i));
    EXPECT_EQ(eltab.yoff(i), 0.0);
    EXPECT_EQ(eltab.yoff(j), 3.0);
    EXPECT_EQ(eltab.xoff(i), 0.0);
    EXPECT_EQ(eltab.xoff(j), 0.0);
  }
  // Unequal values within antenna 1 give the copy checks above their force: a copy taken from the
  // wrong element would show.
  EXPECT_NE(eltab.dlseg(1), eltab.dlseg(2));

  // Antenna 1 takes its own offsets too.
  set_layout(2.0, {{0.5, 0.0}, {0.0, 1.0}});
  yagi::solver::geom();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(eltab.xoff(i), 1.0);

  // A change of antenna 1 or of DIST reaches every copy at the next analysis.
  const double dl2 = eltab.dlseg(2);
  // Only the entry of antenna 1 is edited; entry 5, its copy in antenna 2, changes when GEOM runs
  // again.
  eltab.elen(2) = 1.2;
  layout.dist = 4.0;
  yagi::solver::geom();
  EXPECT_EQ(eltab.elen(5), 1.2);
  EXPECT_GT(eltab.dlseg(2), dl2);
  EXPECT_EQ(eltab.dlseg(5), eltab.dlseg(2));
  // Offsets are layout factors times DIST: 0.5 * 4.0 = 2.0 here, where it was 0.5 * 2.0 = 1.0
  // before.
  EXPECT_EQ(eltab.xoff(1), 2.0);
  EXPECT_EQ(eltab.yoff(6), 4.0);
}
