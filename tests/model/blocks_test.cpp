// The shared blocks: zero at start, fixed limits, 1-based accessors and the
// packing of ZMAT with leading dimension NUNK.
#include <gtest/gtest.h>

#include "model/blocks.hpp"

using namespace yagi::model;

TEST(Blocks, ZeroAtStartAndLimits) {
  EXPECT_EQ(eltab.nelt, 0);
  EXPECT_EQ(anthdr.nunk, 0);
  EXPECT_EQ(feeds.nfeed, 0);
  EXPECT_EQ(MAXEL, 45);
  EXPECT_EQ(MAXUNK, 108);
  EXPECT_EQ(MAXFED, 32);
  EXPECT_EQ(NSEG, 3);
  EXPECT_EQ(NHALF, 140);
  EXPECT_EQ(NPARMX, 39);
  EXPECT_EQ(PI, 3.1415929794311523);
  for (int i = 0; i <= 300; ++i) EXPECT_EQ(patres.wpat(i), 0.0);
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
