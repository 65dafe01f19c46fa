// Whole-program run of a stacking sweep whose pattern weights cannot be
// taken over from the distance before: the weights kept from one distance
// serve the next one only when its KD = DIST*WAVEK allows it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

// One antenna without offsets, swept from -1E-300 m in steps of 9.999E-301 m
// (the sweep-underflow fixture, mode 2). The first distance forms the
// weights; at the second, about -1E-304 m, KD is so small that its products
// with the grid's sines and cosines may underflow, so the kept weights may
// not serve it: forming them anew underflows and ends the run there, in
// WEICAL, after the first distance's row alone.
TEST(KeptWeights, DistanceWhoseProductsUnderflowFormsThemAnew) {
  RunDir d("sweep-underflow");
  const Result r = d.run(60);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "\r\nFloating-point underflow in WEICAL"
                   "\r\nCalled by GETRUV\r\nCalled by RUV\r\n");
  const std::string head = "Dist      F     G(dBd)   Effic   Z(re)   Z(im)    F/B    SWR";
  const std::string row = "  0.00   14.18   5.0987  99.873   28.96  -19.16   16.4   2.08";
  // The console's last lines: the table head and the first distance's row.
  const std::vector<std::string> l = lines(r.out);
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[l.size() - 2], head);
  EXPECT_EQ(l.back(), row);
  // STACK.DAT likewise, each record with its first character.
  const std::vector<std::string> recs = file_records(d / "STACK.DAT");
  ASSERT_GE(recs.size(), 2u);
  EXPECT_EQ(recs[recs.size() - 2], " " + head);
  EXPECT_EQ(recs.back(), " " + row);
}

} // namespace
