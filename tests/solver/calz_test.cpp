// CALZ: exact symmetry, the structure of a lone element's block, the loss
// resistance, and a pair block against the Galerkin double integral that it
// discretises.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "model/blocks.hpp"
#include "solver/kernel.hpp"
#include "solver/solver.hpp"
#include "textio/harness_hooks.hpp"
#include "solver_setup.hpp"

using namespace yagi::model;
using namespace solver_test;

namespace {

void fill() {
  yagi::solver::geom();
  yagi::solver::calz();
}

std::vector<Cplx> zmat_copy() {
  const int n = anthdr.nunk;
  return std::vector<Cplx>(zwork.zmat.begin(), zwork.zmat.begin() + n * n);
}

} // namespace

TEST(Calz, ExactlySymmetric) {
  reset_blocks();
  // Two antennas, offset on both axes, elements of different radii.
  set_antenna({{0.0, 1.05, 0.006}, {0.7, 1.0, 0.005}, {1.6, 0.95, 0.004}});
  set_layout(2.5, {{0.1, 0.0}, {0.0, 1.0}});
  set_freq(70.0);
  fill();
  const int n = anthdr.nunk;
  ASSERT_EQ(n, 18);
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q) ASSERT_EQ(zmat(q, p), zmat(p, q)) << q << "," << p;
}

// One element: a 3 x 3 block, symmetric about both diagonals, the loss on
// the centre only.
TEST(Calz, LoneElement) {
  reset_blocks();
  scalrs.nelem = 1;
  eltab.epos(1) = 0.0;
  eltab.elen(1) = 0.5;
  eltab.erad(1) = 0.003;
  set_layout(1.0, {{0.0, 0.0}});
  set_freq(145.0);
  fill();
  ASSERT_EQ(anthdr.nunk, 3);
  EXPECT_EQ(zmat(1, 1), zmat(3, 3));
  EXPECT_EQ(zmat(2, 2).re, zmat(1, 1).re + eltab.rloss(1));
  EXPECT_EQ(zmat(2, 2).im, zmat(1, 1).im);
  EXPECT_EQ(zmat(2, 1), zmat(3, 2));
  EXPECT_EQ(zmat(2, 1), zmat(1, 2));
  EXPECT_EQ(zmat(2, 1), zmat(2, 3));
  EXPECT_EQ(zmat(3, 1), zmat(1, 3));
  // Near a half wave the self resistance is positive and the neighbours
  // couple less than the self term.
  EXPECT_GT(zmat(1, 1).re, 0.0);
  EXPECT_LT(std::hypot(zmat(3, 1).re, zmat(3, 1).im),
            std::hypot(zmat(1, 1).re, zmat(1, 1).im));
}

// The loss resistance enters only the real part of each centre diagonal.
TEST(Calz, LossOnCentreDiagonalsOnly) {
  reset_blocks();
  set_antenna({{0.0, 0.52, 0.004}, {0.35, 0.5, 0.003}});
  set_layout(1.7, {{0.0, 0.0}, {0.0, 1.0}});
  set_freq(144.0);
  yagi::solver::geom();
  std::vector<double> rloss;
  for (int i = 1; i <= eltab.nelt; ++i) {
    rloss.push_back(eltab.rloss(i));
    eltab.rloss(i) = 0.0;
  }
  yagi::solver::calz();
  const std::vector<Cplx> bare = zmat_copy();
  for (int i = 1; i <= eltab.nelt; ++i)
    eltab.rloss(i) = rloss[static_cast<unsigned>(i - 1)];
  yagi::solver::calz();
  const int n = anthdr.nunk;
  for (int p = 1; p <= n; ++p) {
    for (int q = 1; q <= n; ++q) {
      const Cplx b = bare[static_cast<unsigned>(q - 1 + (p - 1) * n)];
      const bool centre = p == q && p % 3 == 2;
      if (centre) {
        EXPECT_EQ(zmat(q, p).re, b.re + eltab.rloss((p + 1) / 3)) << p;
        EXPECT_EQ(zmat(q, p).im, b.im) << p;
      } else {
        EXPECT_EQ(zmat(q, p), b) << q << "," << p;
      }
    }
  }
}

// More sample sub-segments than the kernel table holds: the message and the
// stop, before anything is written.
TEST(CalzDeathTest, TooManyTriangles) {
  const ScratchFiles scratch;
  const std::string out = scratch.path("calz_nt.txt");
  EXPECT_EXIT(
      {
        const support::Redirect console(out);
        reset_blocks();
        set_antenna({{0.0, 0.5, 0.003}, {0.4, 0.48, 0.002}});
        set_layout(1.0, {{0.0, 0.0}});
        set_freq(145.0);
        yagi::solver::geom();
        scalrs.nt = 29;
        yagi::solver::calz();
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(out), "\r\nTOO MANY TRIANGLES (CALZ)\r\n");
}

TEST(Calz, NoElementsWritesNothing) {
  reset_blocks();
  for (auto& z : zwork.zmat) z = Cplx{9.0, 9.0};
  set_freq(14.0);
  scalrs.nt = 8;
  yagi::solver::calz();
  for (const auto& z : zwork.zmat) ASSERT_EQ(z, (Cplx{9.0, 9.0}));
}

// The pair block of two parallel elements, against
//   Z(q, p) = j k ETA int int T_p T_q G  -  j (ETA/k) int int T_p' T_q' G
// with G = exp(-jkR)/(4 PI R), R^2 = dx^2 + rho^2 + a^2 (a of the column's
// element), integrated by Gauss-Legendre on every sub-segment of both wires.
// The program samples one wire at sub-segment midpoints, so the two agree to
// the discretisation error, about half a percent at these sizes.
TEST(Calz, PairBlockApproximatesGalerkinIntegral) {
  struct Case {
    const char* what;
    void (*setup)();
  };
  const Case cases[] = {
      {"different lengths, 2 m apart",
       [] {
         set_antenna({{0.0, 1.0, 0.004}, {2.0, 0.8, 0.003}});
         set_layout(1.0, {{0.0, 0.0}});
       }},
      {"copies shifted 0.4 m along the element axis",
       [] {
         set_antenna({{0.0, 0.9, 0.004}});
         set_layout(2.0, {{0.0, 0.0}, {0.2, 1.0}});
       }},
      {"copies side by side",
       [] {
         set_antenna({{0.0, 0.9, 0.004}});
         set_layout(2.0, {{0.0, 0.0}, {0.0, 1.0}});
       }},
  };
  static const double gx[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                               0.5384693101056831, 0.9061798459386640};
  static const double gw[5] = {0.2369268850561891, 0.4786286704993665,
                               0.5688888888888889, 0.4786286704993665,
                               0.2369268850561891};
  struct Pt {
    double x, w;
  };
  auto points = [](int j) {
    std::vector<Pt> pts;
    const double seg = 4.0 * eltab.dlseg(j);
    for (int s = 0; s < 8; ++s) {
      const double mid = eltab.xoff(j) + (s - 3.5) * seg;
      for (int g = 0; g < 5; ++g)
        pts.push_back({mid + gx[g] * seg / 2.0, gw[g] * seg / 2.0});
    }
    return pts;
  };
  // Triangle m of element j and its slope at x.
  auto tri = [](int j, int m, double x, double& t, double& dt) {
    const double half = 8.0 * eltab.dlseg(j);
    const double peak = eltab.xoff(j) + (2 * m - 4) * 4.0 * eltab.dlseg(j);
    const double u = x - peak;
    t = std::max(0.0, 1.0 - std::fabs(u) / half);
    dt = std::fabs(u) < half ? (u < 0 ? 1.0 / half : -1.0 / half) : 0.0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_blocks();
    c.setup();
    set_freq(48.0);
    fill();
    ASSERT_EQ(eltab.nelt, 2);
    const double k = scalrs.wavek;
    const double eta = 376.730712890625;
    const std::vector<Pt> p1 = points(1), p2 = points(2);
    const double de = eltab.epos(1) - eltab.epos(2);
    const double dy = eltab.yoff(1) - eltab.yoff(2);
    const double b2 = de * de + dy * dy + eltab.erad(1) * eltab.erad(1);
    double scale = 0.0;
    std::complex<double> want[3][3];
    for (int ia = 1; ia <= 3; ++ia) {
      for (int ja = 1; ja <= 3; ++ja) {
        std::complex<double> sa = 0.0, sb = 0.0;
        for (const Pt& a : p1) {
          double ta, da;
          tri(1, ia, a.x, ta, da);
          for (const Pt& b : p2) {
            double tb, db;
            tri(2, ja, b.x, tb, db);
            const double dx = a.x - b.x;
            const double r = std::sqrt(dx * dx + b2);
            const std::complex<double> g =
                std::exp(std::complex<double>(0.0, -k * r)) / (4.0 * PI * r) *
                a.w * b.w;
            sa += ta * tb * g;
            sb += da * db * g;
          }
        }
        want[ia - 1][ja - 1] = std::complex<double>(0.0, k * eta) * sa -
                               std::complex<double>(0.0, eta / k) * sb;
        scale = std::max(scale, std::abs(want[ia - 1][ja - 1]));
      }
    }
    for (int ia = 1; ia <= 3; ++ia) {
      for (int ja = 1; ja <= 3; ++ja) {
        const Cplx got = zmat(3 + ja, ia);
        const std::complex<double> w = want[ia - 1][ja - 1];
        EXPECT_LT(std::abs(std::complex<double>(got.re, got.im) - w),
                  0.01 * scale)
            << ia << "," << ja << ": " << got.re << "," << got.im << " vs "
            << w;
      }
    }
  }
}

// The pair blocks, formed here from 64 kernel calls each in the order
// written (rows of the lower-numbered element outer), are the bits of ZMAT,
// also where the matrix fill reuses the kernel values of a mirrored pair.
TEST(Calz, PairBlocksBitForBit) {
  using yagi::solver::BerConst;
  reset_blocks();
  set_antenna({{0.0, 0.52, 0.004}, {0.35, 0.5, 0.003}, {0.8, 0.5, 0.003}});
  set_layout(1.7, {{0.0, 0.0}, {0.0, 1.0}, {0.3, 2.0}});
  set_freq(144.0);
  fill();
  const double k = scalrs.wavek;
  BerConst bc{k, k * k / 2.0, k * k / 2.0 * k / 3.0, 0.125 / PI, 0.25 / PI};
  const double eta = 376.730712890625;
  const Cplx zfa{0.0, k * eta}, zfphi{0.0, -eta / k};
  const double w[4] = {1, 3, 3, 1}, s[4] = {1, 1, -1, -1};
  int mirrored = 0;
  for (int i = 1; i <= eltab.nelt; ++i) {
    for (int j2 = i + 1; j2 <= eltab.nelt; ++j2) {
      const double seg = 4.0 * eltab.dlseg(i), segj = 4.0 * eltab.dlseg(j2);
      const double de = eltab.epos(i) - eltab.epos(j2);
      const double dy = eltab.yoff(i) - eltab.yoff(j2);
      const double rho2 = de * de + dy * dy;
      const double a2 = eltab.erad(i) * eltab.erad(i);
      const double h = 2.0 * eltab.dlseg(i);
      Cplx psi[64];
      double zi = eltab.xoff(i) - 3.5 * seg;
      const double zj0 = eltab.xoff(j2) - 3.5 * segj;
      if (zi == zj0 && seg == segj) ++mirrored;
      for (int is = 0; is < 8; ++is) {
        double zj = zj0;
        for (int js = 0; js < 8; ++js) {
          const auto v = yagi::solver::ber(zi - zj, rho2, a2, h, bc);
          psi[is * 8 + js] = cmul(Cplx{v.x0, v.x1}, v.efac);
          zj = zj + segj;
        }
        zi = zi + seg;
      }
      for (int ia = 1; ia <= 3; ++ia) {
        for (int ja = 1; ja <= 3; ++ja) {
          Cplx sa{0, 0}, sb{0, 0};
          for (int r = 0; r <= 3; ++r) {
            for (int c = 0; c <= 3; ++c) {
              const Cplx p = psi[(2 * ia - 2 + r) * 8 + 2 * ja - 2 + c];
              sa = cadd(sa, cscale(p, w[r] * w[c]));
              sb = cadd(sb, cscale(p, s[r] * s[c]));
            }
          }
          const Cplx want =
              cadd(cmul(cscale(cscale(sa, eltab.dlseg(i)), eltab.dlseg(j2)), zfa),
                   cmul(Cplx{sb.re / 4.0, sb.im / 4.0}, zfphi));
          ASSERT_EQ(zmat(3 * (j2 - 1) + ja, 3 * (i - 1) + ia), want)
              << i << "," << j2 << " " << ia << "," << ja;
        }
      }
    }
  }
  EXPECT_GT(mirrored, 0);
}

// The diagonal block of one element against the sums with equal terms
// combined (D = 0, 2, 4), formed from the eight self values; the program
// keeps the seven-term order, so the two agree to rounding only.
TEST(Calz, DiagonalBlockFromSelfValues) {
  reset_blocks();
  set_antenna({{0.0, 0.5, 0.003}, {0.4, 0.48, 0.002}});
  set_layout(1.0, {{0.0, 0.0}});
  set_freq(145.0);
  fill();
  const double k = scalrs.wavek;
  const yagi::solver::BerConst bc{k, k * k / 2.0, k * k / 2.0 * k / 3.0,
                                  0.125 / PI, 0.25 / PI};
  const double eta = 376.730712890625;
  for (int i = 1; i <= 2; ++i) {
    const double dl = eltab.dlseg(i), a = eltab.erad(i);
    std::complex<double> p[8];
    const Cplx p0 = yagi::solver::self_value(a, 2.0 * dl, 4.0 * dl, bc);
    p[0] = {p0.re, p0.im};
    for (int n = 1; n < 8; ++n) {
      const auto v = yagi::solver::ber(n * 4.0 * dl, 0.0, a * a, 2.0 * dl, bc);
      p[n] = std::complex<double>(v.x0, v.x1) *
             std::complex<double>(v.efac.re, v.efac.im);
    }
    const std::complex<double> sa[3] = {
        20.0 * p[0] + 30.0 * p[1] + 12.0 * p[2] + 2.0 * p[3],
        6.0 * p[0] + 16.0 * p[1] + 20.0 * p[2] + 15.0 * p[3] + 6.0 * p[4] + p[5],
        p[1] + 6.0 * p[2] + 15.0 * p[3] + 20.0 * p[4] + 15.0 * p[5] +
            6.0 * p[6] + p[7]};
    const std::complex<double> sb[3] = {
        4.0 * p[0] + 2.0 * p[1] - 4.0 * p[2] - 2.0 * p[3],
        -2.0 * p[0] + 4.0 * p[2] + p[3] - 2.0 * p[4] - p[5],
        -p[1] - 2.0 * p[2] + p[3] + 4.0 * p[4] + p[5] - 2.0 * p[6] - p[7]};
    const std::complex<double> zfa(0.0, k * eta), zfphi(0.0, -eta / k);
    for (int ia = 1; ia <= 3; ++ia) {
      for (int ja = ia; ja <= 3; ++ja) {
        const int d = ja - ia;
        std::complex<double> want = sa[d] * dl * dl * zfa + sb[d] / 4.0 * zfphi;
        if (ia == 2 && ja == 2) want += eltab.rloss(i);
        const Cplx got = zmat(3 * (i - 1) + ja, 3 * (i - 1) + ia);
        EXPECT_LT(std::abs(std::complex<double>(got.re, got.im) - want),
                  1e-12 * std::abs(want))
            << i << ": " << ia << "," << ja;
      }
    }
  }
}
