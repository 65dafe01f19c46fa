// BER, the averaged sub-segment kernel: both forms against a numerical
// average of exp(-jkR')/(4 PI R'), the switch between them, the z/-z
// symmetry, and the closed-form self value against BER at z = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "crosscheck/ref_solver.hpp"
#include "model/limits.hpp"
#include "solver/kernel.hpp"

using yagi::model::Cplx;
using yagi::model::PI;
using yagi::solver::BerConst;
using yagi::solver::BerVal;

namespace {

constexpr double THRESH = 0.10000000149011612;

// The constants of one matrix fill, as the reference forms them.
BerConst consts(double k) {
  const xcheck::KernelConst c = xcheck::kernel_constants(k);
  return {c.k, c.hk2, c.hk3, c.c8pi, c.c4pi};
}

std::complex<double> psi_of(const BerVal& v) {
  return std::complex<double>(v.x0, v.x1) *
         std::complex<double>(v.efac.re, v.efac.im);
}

std::complex<double> ber_psi(double z, double rho2, double a2, double h,
                             double k) {
  return psi_of(yagi::solver::ber(z, rho2, a2, h, consts(k)));
}

// (1/2h) * integral over u in [-h, h] of exp(-jkR')/(4 PI R'), with
// u = z - b sinh(t), b^2 = rho2 + a2, so that du/R' = -dt and the integrand
// is smooth; composite Simpson in t.
std::complex<double> reference(double z, double rho2, double a2, double h,
                               double k) {
  const double b = std::sqrt(rho2 + a2);
  const double t0 = std::asinh((z - h) / b);
  const double t1 = std::asinh((z + h) / b);
  const int n = 20000;
  const double dt = (t1 - t0) / n;
  std::complex<double> sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double t = t0 + i * dt;
    const double r = b * std::cosh(t);
    const std::complex<double> f = std::exp(std::complex<double>(0.0, -k * r));
    const double wgt = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    sum += wgt * f;
  }
  sum *= dt / 3.0;
  return sum / (4.0 * PI) / (2.0 * h);
}

} // namespace

TEST(Ber, MatchesNumericalAverage) {
  struct Case {
    const char* what;
    double z, rho2, a2, h, k, tol;
  };
  const Case cases[] = {
      // Near form (h/R > 0.1).
      {"own centre, thin", 0.0, 0.0, 1e-6, 0.05, 2.0, 1e-6},
      {"own wire, next sub-segment", 0.1, 0.0, 1e-6, 0.05, 2.0, 5e-6},
      {"beside, within the extent", 0.02, 0.01, 1e-6, 0.05, 2.0, 1e-7},
      {"negative z", -0.3, 0.04, 4e-6, 0.1, 1.0, 2e-6},
      {"kh = 0.2", 0.2, 0.0, 1e-4, 0.2, 1.0, 1e-4},
      {"just near", 0.0, 0.98, 0.0001, 0.1, 0.5, 1e-11},
      // Far series (h/R <= 0.1).
      {"axial, far", 5.0, 0.0, 1e-6, 0.2, 1.0, 5e-8},
      {"axial, far, kh = 0.5", 5.0, 0.0, 1e-6, 0.45, 1.1, 1e-5},
      {"broadside, far", 0.0, 4.0, 1e-6, 0.15, 1.0, 1e-7},
      {"oblique, T near 0.1", 0.6, 0.64, 1e-6, 0.099, 1.0, 1e-7},
      {"very far", 300.0, 100.0, 1e-6, 0.1, 1.0, 1e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = ber_psi(c.z, c.rho2, c.a2, c.h, c.k);
    const auto want = reference(c.z, c.rho2, c.a2, c.h, c.k);
    EXPECT_LT(std::abs(got - want) / std::abs(want), c.tol)
        << got << " vs " << want;
  }
}

TEST(Ber, SymmetricInZ) {
  const double zs[] = {0.013, 0.4, 7.0};
  for (double z : zs) {
    const BerConst c = consts(1.3);
    const BerVal p = yagi::solver::ber(z, 0.02, 1e-6, 0.1, c);
    const BerVal m = yagi::solver::ber(-z, 0.02, 1e-6, 0.1, c);
    EXPECT_EQ(p.x0, m.x0) << z;
    EXPECT_EQ(p.x1, m.x1) << z;
    EXPECT_EQ(p.efac, m.efac) << z;
  }
}

// R = 1 exactly (z^2 + rho^2 + a^2 = 1), so T = h.
TEST(Ber, SwitchAtThreshold) {
  const double k = 0.7;
  const BerConst c = consts(k);
  const BerVal at = yagi::solver::ber(0.0, 0.75, 0.25, THRESH, c);
  const double above_h = std::nextafter(THRESH, 1.0);
  const BerVal above = yagi::solver::ber(0.0, 0.75, 0.25, above_h, c);
  const double e_at = std::hypot(at.efac.re, at.efac.im);
  const double e_above = std::hypot(above.efac.re, above.efac.im);
  // Far series: prefactor 1/(4 PI R); near form: 1/(8 PI h).
  EXPECT_NEAR(e_at, 0.25 / PI, 1e-15);
  EXPECT_NEAR(e_above, 0.125 / PI / above_h, 1e-14);
}

// The two forms agree around the switch for kh up to 0.3.
TEST(Ber, FormsAgreeAroundSwitch) {
  struct Case {
    double z, rho2, a2;
  };
  const Case geoms[] = {{0.0, 0.75, 0.25}, {0.8, 0.36, 1e-8}, {1.0, 0.0, 1e-8}};
  const double khs[] = {0.01, 0.1, 0.3};
  for (const Case& g : geoms) {
    const double r = std::sqrt(g.z * g.z + g.rho2 + g.a2);
    for (double kh : khs) {
      const double h_far = THRESH * r * (1.0 - 1e-9);
      const double h_near = THRESH * r * (1.0 + 1e-9);
      const double k = kh / h_far;
      const auto far = ber_psi(g.z, g.rho2, g.a2, h_far, k);
      const auto near = ber_psi(g.z, g.rho2, g.a2, h_near, k);
      EXPECT_LT(std::abs(far - near) / std::abs(far), 1e-4)
          << "z=" << g.z << " kh=" << kh;
    }
  }
}

// For a distant point (T -> 0) broadside the average is the point value
// exp(-jkR)/(4 PI R); axially the bracket tends to the first terms of
// sin(khC)/(khC) with C = 1, and X1 to zero.
TEST(Ber, FarLimit) {
  const double k = 0.9, r = 1.0e6;
  const auto got = ber_psi(0.0, r * r - 1e-6, 1e-6, 0.1, k);
  const auto want =
      std::exp(std::complex<double>(0.0, -k * r)) / (4.0 * PI * r);
  EXPECT_LT(std::abs(got - want) / std::abs(want), 1e-8);
  const BerVal v = yagi::solver::ber(r, 0.0, 1e-6, 0.5, consts(k));
  const double x = 0.5 * k;
  EXPECT_NEAR(v.x0, 1.0 - x * x / 6.0 + x * x * x * x / 120.0, 1e-12);
  EXPECT_NEAR(v.x1, 0.0, 1e-6);
}

// The closed-form self value equals BER at z = 0 on the wire, bit for bit,
// whenever h/a is above the switch.
TEST(Ber, SelfValueEqualsKernelAtZeroDistance) {
  struct Case {
    double a, h, k;
  };
  const Case cases[] = {{0.01, 0.69, 0.297}, {0.003, 0.062, 3.0},
                        {0.05, 0.02, 1.0},   {0.001, 0.5, 0.05}};
  for (const Case& c : cases) {
    const BerConst bc = consts(c.k);
    const Cplx self = yagi::solver::self_value(c.a, c.h, 2.0 * c.h, bc);
    const BerVal v = yagi::solver::ber(0.0, 0.0, c.a * c.a, c.h, bc);
    const Cplx kern = yagi::model::cmul(Cplx{v.x0, v.x1}, v.efac);
    EXPECT_EQ(self, kern) << c.a << " " << c.h;
  }
}
