// ber_pair, two kernel values at once: where it gives values, the same bits
// as BER for both lanes, near form, far series and one of each (random
// distances, radii, half lengths and wave numbers); where BER would test a
// domain it gives up (the sine's reach, the logarithm); a value that makes
// BER trap raises the same flag in ber_pair while the traps are held.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>

#include "crosscheck/ref_solver.hpp"
#include "solver/kernel.hpp"

#if defined(__SSE2__)

using yagi::solver::BerConst;
using yagi::solver::BerVal;

namespace {

// The kernel's constants as the plain reference forms them.
BerConst constants(double k) {
  const xcheck::KernelConst r = xcheck::kernel_constants(k);
  return BerConst{r.k, r.hk2, r.hk3, r.c8pi, r.c4pi};
}

bool same_bits(const BerVal& a, const BerVal& b) {
  return std::memcmp(&a.x0, &b.x0, sizeof a.x0) == 0 &&
         std::memcmp(&a.x1, &b.x1, sizeof a.x1) == 0 &&
         std::memcmp(&a.efac.re, &b.efac.re, sizeof a.efac.re) == 0 &&
         std::memcmp(&a.efac.im, &b.efac.im, sizeof a.efac.im) == 0;
}

bool near_form(double z, double rho2, double a2, double h) {
  return h / std::sqrt(z * z + rho2 + a2) - 0.10000000149011612 > 0.0;
}

} // namespace

TEST(BerPair, SameBitsAsBerInBothLanes) {
  std::mt19937_64 rng(4711);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int near = 0, far = 0, mixed = 0;
  for (int n = 0; n < 200000; ++n) {
    const double k = 0.2 + 4.0 * unit(rng);
    const double h = 0.002 + 0.1 * unit(rng);
    const double rad = std::pow(10.0, -5.0 + 3.0 * unit(rng));
    const double a2 = rad * rad;
    // Axis distances from none to several metres; axial distances mostly
    // within a few sub-segments, signs of both kinds, some exactly zero.
    const double rho = (rng() % 4 == 0) ? 0.0 : std::pow(10.0, -3.0 + 4.0 * unit(rng));
    const double rho2 = rho * rho;
    double z[2];
    for (double& zz : z) {
      zz = (rng() % 16 == 0) ? 0.0 : (unit(rng) - 0.5) * h * std::pow(10.0, 2.5 * unit(rng));
      if (rng() % 8 == 0) zz = h * static_cast<double>(rng() % 9) - 4 * h;
    }
    const BerConst bc = constants(k);
    BerVal got[2];
    if (!yagi::solver::ber_pair(z, rho2, a2, h, bc, got)) {
      ADD_FAILURE() << "gave up at z " << z[0] << ", " << z[1] << " rho2 " << rho2;
      continue;
    }
    for (int l = 0; l < 2; ++l) {
      const BerVal want = yagi::solver::ber(z[l], rho2, a2, h, bc);
      ASSERT_TRUE(same_bits(got[l], want))
          << "lane " << l << " z " << std::hexfloat << z[l] << " rho2 " << rho2
          << " a2 " << a2 << " h " << h << " k " << k;
    }
    const bool n0 = near_form(z[0], rho2, a2, h), n1 = near_form(z[1], rho2, a2, h);
    (n0 && n1 ? near : !n0 && !n1 ? far : mixed)++;
  }
  // Every combination of the two forms is met many times.
  EXPECT_GT(near, 10000) << far << " " << mixed;
  EXPECT_GT(far, 10000) << near << " " << mixed;
  EXPECT_GT(mixed, 10000) << near << " " << far;
}

TEST(BerPair, GivesUpWhereBerTestsADomain) {
  const BerConst bc = constants(3.0);
  BerVal v[2];
  // k*r beyond 2^63 in either lane: BER's sine would report it.
  {
    const double z[2] = {0.1, 0.2};
    EXPECT_FALSE(yagi::solver::ber_pair(z, 1e38, 1e-6, 0.05, bc, v));
    const double z2[2] = {0.1, 4e18};
    EXPECT_FALSE(yagi::solver::ber_pair(z2, 0.01, 1e-6, 0.05, bc, v));
    const double z3[2] = {std::nan(""), 0.1};
    EXPECT_FALSE(yagi::solver::ber_pair(z3, 0.01, 1e-6, 0.05, bc, v));
  }
  // No radius and no axis distance: at the sub-segment's end the argument
  // of the near form's logarithm is 0.
  {
    const double z[2] = {0.05, 0.01};
    EXPECT_FALSE(yagi::solver::ber_pair(z, 0.0, 0.0, 0.05, bc, v));
  }
}

// A lane where BER divides by zero (near form, no radius and no axis
// distance left in p2 = rsq - z^2, the first form of the logarithm): with
// the traps held, ber_pair raises the division-by-zero flag, so that its
// caller forms the values again with BER, which then reports it.
TEST(BerPair, RaisesTheFlagOfBersTrap) {
  const BerConst bc = constants(3.0);
  const double z[2] = {0.01, 0.02}; // |z| below h: za negative
  std::fenv_t env;
  ASSERT_EQ(std::feholdexcept(&env), 0);
  BerVal v[2];
  const bool gave = yagi::solver::ber_pair(z, 0.0, 1e-40, 0.05, bc, v);
  const bool divided_by_zero = std::fetestexcept(FE_DIVBYZERO) != 0;
  std::fesetenv(&env);
  EXPECT_TRUE(gave); // no domain of its own met: the values are garbage
  EXPECT_TRUE(divided_by_zero);
}

#endif
