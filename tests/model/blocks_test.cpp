// The shared blocks: zero at start, fixed limits, 1-based accessors and the
// packing of ZMAT with leading dimension NUNK.
#include <gtest/gtest.h>

#include "model/blocks.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;

TEST(Blocks, ZeroAtStart) {
  EXPECT_EQ(eltab.nelt, 0);
  EXPECT_EQ(anthdr.nunk, 0);
  EXPECT_EQ(feeds.nfeed, 0);
  EXPECT_EQ(scalrs.gain, 0.0);
  for (int i = 0; i <= 300; ++i) EXPECT_EQ(patres.wpat(i), 0.0);
}

// The largest model the limits let through (their static_asserts) is
// reached by every accessor: 36 elements of three unknowns, one feed per
// antenna of at least two elements, 280 pattern angles, the residuals of
// the most feeds and the design parameters of the optimiser's largest
// antenna.
TEST(Blocks, LargestModelFitsEveryTable) {
  constexpr int max_stack_elements = 36;
  constexpr int max_feeds = max_stack_elements / 2;
  constexpr int npts = NPAT;
  // The accessors reach the last entry each of these needs.
  zwork.cur(NSEG * max_stack_elements) = Cplx{1.0, 0.0};
  patres.wpat(npts) = 1.0;
  patres.pat(2 * npts) = 1.0;
  patres.res0(2 * npts + 3 + 2 * max_feeds) = 1.0;
  patres.dres(2 * npts + 3 + 2 * max_feeds, NPARMX + 2) = 1.0;
  feeds.ifeed(max_feeds) = 1;
  reset_blocks();
}

TEST(Blocks, ZmatPackedWithLeadingDimensionNunk) {
  reset_blocks();
  anthdr.nunk = 6;
  zmat(1, 2) = Cplx{7.0, -1.0};
  EXPECT_EQ(zmat_flat(7).re, 7.0);
  EXPECT_EQ(zmat_flat(7).im, -1.0);
  zmat(6, 6) = Cplx{36.0, 0.0};
  EXPECT_EQ(zmat_flat(36).re, 36.0);
  reset_blocks();
}

TEST(Blocks, MatricesAreColumnMajor) {
  Mat<double, 39, 40, 0> pdir;
  pdir(2, 0) = 1.0;
  pdir(1, 1) = 2.0;
  EXPECT_EQ(pdir.data[1], 1.0);
  EXPECT_EQ(pdir.data[39], 2.0);
}

TEST(BlocksDeath, IndexOutsideTableAborts) {
  EXPECT_DEATH({ eltab.epos(46) = 1.0; }, "index out of range");
  EXPECT_DEATH({ layout.xant(0) = 1.0; }, "index out of range");
  EXPECT_DEATH({ anthdr.nunk = 3; zmat(4, 1) = Cplx{}; }, "index out of range");
}
