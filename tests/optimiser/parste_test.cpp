// Parameter moves: which table entry each parameter is, the order of the
// product, and what never moves (element 1's position, the copies).
#include <gtest/gtest.h>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::optimiser;
using yagi::model::eltab;
using yagi::model::scalrs;

namespace {

// An antenna of nelem elements with distinct values, plus one copy behind
// it in the tables, and unit directions with the run's first base steps.
void setup(int nelem) {
  yagi::model::reset_blocks();
  optwrk = Optwrk{};
  scalrs.nelem = nelem;
  scalrs.nnpar = 2 * nelem - 1;
  for (int i = 1; i <= 2 * nelem; ++i) {
    eltab.epos(i) = 0.3 * (i - 1) + 0.01 * (i > nelem);
    eltab.elen(i) = 0.5 - 0.01 * i;
  }
  for (int k = 1; k <= scalrs.nnpar; ++k) {
    optwrk.pdir(k, 0) = k <= nelem ? -9.999999747378752E-06 : -1.9999999494757503E-05;
    optwrk.pdir(k, k) = 1.0;
    optwrk.scal(k) = 1.0;
  }
}

} // namespace

// Unit direction j moves parameter j alone; the others keep every bit.
TEST(Parste, UnitDirectionMovesOneParameter) {
  const int nelem = 4, np = 7;
  for (int j = 1; j <= np; ++j) {
    setup(nelem);
    const yagi::model::Eltab before = eltab;
    parste(j, 1.0);
    for (int i = 1; i <= 2 * nelem; ++i) {
      const bool len = (j <= nelem && i == j);
      const bool pos = (j > nelem && i == j - nelem + 1);
      EXPECT_EQ(eltab.elen(i), len ? before.elen(i) + optwrk.pdir(j, 0) : before.elen(i))
          << "j=" << j << " i=" << i;
      EXPECT_EQ(eltab.epos(i), pos ? before.epos(i) + optwrk.pdir(j, 0) : before.epos(i))
          << "j=" << j << " i=" << i;
    }
  }
}

// A full direction moves every parameter by its own step, formed as
// ((AMUL * base step) * component) * weight; element 1's position and the
// copy behind antenna 1 stay.
TEST(Parste, EigenDirectionMovesEveryParameter) {
  const int nelem = 3;
  setup(nelem);
  const double comp[5] = {0.1, -0.7, 0.3, 0.55, -0.2};
  for (int k = 1; k <= 5; ++k) optwrk.pdir(k, 2) = comp[k - 1];
  optwrk.scal(2) = 1.0 / 3.0;
  const yagi::model::Eltab before = eltab;
  const double amul = -1.7;
  parste(2, amul);
  auto step = [&](int k) {
    return ((amul * optwrk.pdir(k, 0)) * comp[k - 1]) * (1.0 / 3.0);
  };
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(eltab.elen(i), before.elen(i) + step(i));
  EXPECT_EQ(eltab.epos(1), before.epos(1));
  EXPECT_EQ(eltab.epos(2), before.epos(2) + step(4));
  EXPECT_EQ(eltab.epos(3), before.epos(3) + step(5));
  for (int i = 4; i <= 6; ++i) {
    EXPECT_EQ(eltab.elen(i), before.elen(i));
    EXPECT_EQ(eltab.epos(i), before.epos(i));
  }
}

TEST(Parste, SingleElementMovesOnlyItsHalfLength) {
  setup(1);
  const double e0 = eltab.elen(1), p0 = eltab.epos(1), p2 = eltab.epos(2);
  parste(1, 2.0);
  EXPECT_EQ(eltab.elen(1), e0 + 2.0 * optwrk.pdir(1, 0));
  EXPECT_EQ(eltab.epos(1), p0);
  EXPECT_EQ(eltab.epos(2), p2);
}

TEST(Parste, ZeroMultipleAndMoveBack) {
  setup(3);
  for (int k = 1; k <= 5; ++k) optwrk.pdir(k, 1) = 0.3 * k;
  const yagi::model::Eltab before = eltab;
  parste(1, 0.0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(eltab.elen(i), before.elen(i));
    EXPECT_EQ(eltab.epos(i), before.epos(i));
  }
  parste(1, 123.456);
  EXPECT_NE(eltab.elen(2), before.elen(2));
  parste(1, -123.456);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(eltab.elen(i), before.elen(i), 1e-15);
    EXPECT_NEAR(eltab.epos(i), before.epos(i), 1e-15);
  }
}
