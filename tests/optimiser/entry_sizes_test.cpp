// The least-squares and eigen-solvers and the residual sums take their
// sizes as given: the checked build stops a size beyond the storage at the
// entry of each, before any of it is touched, where the program's own build
// has no check at all.
#include <gtest/gtest.h>

#include <string>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "optimiser/residual_sums.hpp"

using namespace yagi::optimiser;

namespace {

// Two columns of four rows.
double g_cols[8];
double g_out[8];

TEST(EntrySizesDeath, SizeBeyondTheStorageStopsAtTheEntry) {
  struct Case {
    const char* what;
    void (*call)();
    const char* entry; // the file whose check must stop it
  } cases[] = {
      {"llsq beyond the work area", [] { llsq(NPARMX + 1); }, "llsq"},
      {"solve beyond the work area",
       [] {
         yagi::model::scalrs.nnpar = NPARMX + 1;
         solve();
       },
       "solve"},
      {"dot_columns past a column",
       [] { dot_columns(g_cols, g_cols, 4, 1, 5, g_out); }, "residual_sums"},
      {"combine_columns past a column",
       [] { combine_columns(g_cols, g_cols, 4, 1, 5, g_out); },
       "residual_sums"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.call(), std::string("index out of range at .*optimiser/") +
                               c.entry + "\\.cpp");
  }
}

} // namespace
