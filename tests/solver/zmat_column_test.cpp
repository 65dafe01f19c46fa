// The column address of ZMAT that the solver's loops run down: the entries
// it reaches are those of zmat(q, p) at the current order, and a column
// outside 1..NUNK (or an order above the work area) stops the checked build.
#include <gtest/gtest.h>

#include "model/blocks.hpp"

using namespace yagi::model;

namespace {

TEST(ZmatColumn, ReachesTheEntriesOfZmatAtEveryOrder) {
  for (int n : {1, 3, 27, MAXUNK}) {
    SCOPED_TRACE(n);
    anthdr.nunk = n;
    for (int p : {1, (n + 1) / 2, n}) {
      Cplx* const col = zmat_col(p);
      for (int q : {1, (n + 1) / 2, n}) EXPECT_EQ(&col[q - 1], &zmat(q, p));
    }
  }
  anthdr.nunk = 0;
}

TEST(ZmatColumnDeath, ColumnOutsideTheOrderStops) {
  struct Case {
    int nunk, p;
  };
  for (const Case& c : {Case{3, 0}, Case{3, 4}, Case{0, 1},
                        Case{MAXUNK + 3, MAXUNK + 1}}) {
    SCOPED_TRACE(c.p);
    EXPECT_DEATH(
        {
          anthdr.nunk = c.nunk;
          zmat_col(c.p)->re = 1.0;
        },
        "index out of range");
  }
}

} // namespace
