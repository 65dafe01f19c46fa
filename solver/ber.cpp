// BER: the reduced thin-wire kernel exp(-jkR')/(4 PI R') averaged over one
// sub-segment of half length h, seen from a point at axial distance z and
// squared radial distance rho2 + a2. Near points (h/R above 0.1) take the
// closed form of a third-order expansion of exp(-jk(R'-R)); far points a
// series in h/R and kh. Returns X0, X1 and the prefactor; the kernel value is
// (X0 + j X1) * prefactor.
#include <cmath>

#include "solver/kernel.hpp"
#include "textio/fault.hpp"
#include "textio/fpmath.hpp"

namespace yagi::solver {

using model::Cplx;

BerVal ber(double z, double rho2, double a2, double h, const BerConst& bc) {
  textio::RoutineScope scope("BER");
  const double k = bc.k;
  const double rsq = z * z + rho2 + a2;
  const double r = textio::fsqrt(rsq);
  const double az = std::fabs(z);
  const double zsq = az * az;
  const double p2 = rsq - zsq; // rho^2 + a^2
  const double t = h / r;
  double sn, cs;
  textio::fsincos(k * r, sn, cs); // exp(-jkR) = cs - j sn

  BerVal v;
  if (t - 0.10000000149011612 > 0.0) {
    v.efac = Cplx{cs * bc.c8pi / h, -sn * bc.c8pi / h};
    const double za = az - h;
    const double zb = az + h;
    const double ra = textio::fsqrt(za * za + p2);
    const double rb = textio::fsqrt(zb * zb + p2);
    // Integral of 1/R'; the first form avoids za + ra for negative za.
    const double l = za <= 0.0 ? textio::flog((zb + rb) * (ra - za) / p2)
                               : textio::flog((zb + rb) / (za + ra));
    const double hh = 2.0 * h;
    const double p = (zb * rb - za * ra + p2 * l) / 2.0; // integral of R'
    const double q = (h * h / 3.0 + p2 + zsq) * hh;      // integral of R'^2
    v.x0 = ((2.0 * hh - l * r) * r - p) * bc.hk2 + l;
    v.x1 = (l * r - hh) * k - (3.0 * p * r - q - (3.0 * hh - l * r) * rsq) *
                                  bc.hk3;
  } else {
    v.efac = Cplx{cs * bc.c4pi / r, -sn * bc.c4pi / r};
    const double kh = k * h;
    const double kh2 = kh * kh;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double c = az / r;
    const double c2 = c * c;
    const double c4 = c2 * c2;
    const double f1 = (3.0 * c2 - 1.0) * t / 6.0 +
                      (35.0 * c4 - 30.0 * c2 + 3.0) * t3 / 40.0;
    const double f0 = 1.0 + f1 * t;
    const double g2 = (12.0 * c2 - 15.0 * c4 - 1.0) * t2 / 40.0 - c2 / 6.0;
    const double g3 = (3.0 * c2 - 5.0 * c4) * t / 60.0;
    const double g4 = c4 / 120.0;
    v.x0 = f0 + kh2 * (g2 + kh2 * g4);
    v.x1 = kh * (f1 + kh2 * g3);
  }
  return v;
}

} // namespace yagi::solver
