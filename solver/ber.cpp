// BER: the reduced thin-wire kernel exp(-jkR')/(4 PI R') averaged over one
// sub-segment of half length h, seen from a point at axial distance z and
// squared radial distance rho2 + a2. Near points (h/R above 0.1) take the
// closed form of a third-order expansion of exp(-jk(R'-R)); far points a
// series in h/R and kh. Returns X0, X1 and the prefactor; the kernel value is
// (X0 + j X1) * prefactor.
//
// ber_pair forms two such values at once, one in each lane of an SSE2
// register: each lane does BER's operations in BER's order, so its bits are
// BER's. It never reports a fault itself: where BER would test a domain
// (square root, logarithm, sine), it gives up instead, and its caller, who
// runs it with the floating-point traps held, forms the values again with
// BER wherever anything was raised.
#include <cmath>

#include "model/constants.hpp"
#include "solver/kernel.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yagi::solver {

using model::Cplx;

BerVal ber(double z, double rho2, double a2, double h, const BerConst& bc) {
  runend::RoutineScope scope("BER");
  const double k = bc.k;
  const double rsq = z * z + rho2 + a2;
  const double r = runend::fsqrt(rsq);
  const double az = std::fabs(z);
  const double zsq = az * az;
  const double p2 = rsq - zsq; // rho^2 + a^2
  const double t = h / r;
  double sn, cs;
  runend::fsincos(k * r, sn, cs); // exp(-jkR) = cs - j sn

  BerVal v;
  if (t - model::KERNEL_NEAR_RATIO > 0.0) {
    v.efac = Cplx{cs * bc.c8pi / h, -sn * bc.c8pi / h};
    const double za = az - h;
    const double zb = az + h;
    const double ra = runend::fsqrt(za * za + p2);
    const double rb = runend::fsqrt(zb * zb + p2);
    // Integral of 1/R'; the first form avoids za + ra for negative za.
    const double l = za <= 0.0 ? runend::flog((zb + rb) * (ra - za) / p2)
                               : runend::flog((zb + rb) / (za + ra));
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

#if defined(__SSE2__)

namespace {

// Two doubles, one per lane, with the arithmetic of each lane as written.
struct V2 {
  __m128d v;
};
inline V2 operator+(V2 a, V2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline V2 operator-(V2 a, V2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline V2 operator*(V2 a, V2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline V2 operator/(V2 a, V2 b) { return {_mm_div_pd(a.v, b.v)}; }
inline V2 both(double x) { return {_mm_set1_pd(x)}; }
inline V2 lanes(double a, double b) { return {_mm_set_pd(b, a)}; }
inline double lane0(V2 a) { return _mm_cvtsd_f64(a.v); }
inline double lane1(V2 a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }
inline V2 abs2(V2 a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
inline V2 sqrt2(V2 a) { return {_mm_sqrt_pd(a.v)}; }
// Lane by lane: a where the mask is set, else b.
inline V2 pick(__m128d mask, V2 a, V2 b) {
  return {_mm_or_pd(_mm_and_pd(mask, a.v), _mm_andnot_pd(mask, b.v))};
}

} // namespace

bool ber_pair(const double z[2], double rho2, double a2, double h,
              const BerConst& bc, BerVal out[2]) {
  const V2 k = both(bc.k);
  const V2 zz = {_mm_loadu_pd(z)};
  const V2 rsq = zz * zz + both(rho2) + both(a2);
  const V2 hv = both(h);
  // fsqrt's domain, as BER tests it.
  if (_mm_movemask_pd(_mm_cmplt_pd(rsq.v, _mm_setzero_pd())) != 0) return false;
  const V2 r = sqrt2(rsq);
  const V2 az = abs2(zz);
  const V2 zsq = az * az;
  const V2 p2 = rsq - zsq; // rho^2 + a^2
  const V2 t = hv / r;
  const V2 kr = k * r;
  double sn[2], cs[2];
  for (int l = 0; l < 2; ++l) {
    const double x = l == 0 ? lane0(kr) : lane1(kr);
    if (!(std::fabs(x) < runend::TRIG_LIMIT)) return false;
    ::sincos(x, &sn[l], &cs[l]);
  }
  const V2 snv = lanes(sn[0], sn[1]);
  const V2 csv = lanes(cs[0], cs[1]);
  const V2 neg_sn = {_mm_xor_pd(snv.v, _mm_set1_pd(-0.0))};
  const __m128d near_mask =
      _mm_cmpgt_pd((t - both(model::KERNEL_NEAR_RATIO)).v, _mm_setzero_pd());
  const int near = _mm_movemask_pd(near_mask);

  V2 nre{}, nim{}, nx0{}, nx1{};
  if (near != 0) {
    const V2 c8 = both(bc.c8pi);
    nre = csv * c8 / hv;
    nim = neg_sn * c8 / hv;
    const V2 za = az - hv;
    const V2 zb = az + hv;
    const V2 ras = za * za + p2;
    const V2 rbs = zb * zb + p2;
    if (_mm_movemask_pd(_mm_cmplt_pd(ras.v, _mm_setzero_pd())) & near) return false;
    if (_mm_movemask_pd(_mm_cmplt_pd(rbs.v, _mm_setzero_pd())) & near) return false;
    const V2 ra = sqrt2(ras);
    const V2 rb = sqrt2(rbs);
    // Integral of 1/R'; the first form avoids za + ra for negative za.
    const V2 first = (zb + rb) * (ra - za) / p2;
    const V2 second = (zb + rb) / (za + ra);
    double lv[2] = {0.0, 0.0};
    for (int l = 0; l < 2; ++l) {
      if ((near & (1 << l)) == 0) continue;
      const double zal = l == 0 ? lane0(za) : lane1(za);
      const V2 arg = zal <= 0.0 ? first : second;
      const double x = l == 0 ? lane0(arg) : lane1(arg);
      if (!(x > 0.0)) return false;
      lv[l] = std::log(x);
    }
    const V2 lg = lanes(lv[0], lv[1]);
    const V2 hh = both(2.0) * hv;
    const V2 p = (zb * rb - za * ra + p2 * lg) / both(2.0); // integral of R'
    const V2 q = (hv * hv / both(3.0) + p2 + zsq) * hh;     // integral of R'^2
    nx0 = ((both(2.0) * hh - lg * r) * r - p) * both(bc.hk2) + lg;
    nx1 = (lg * r - hh) * k - (both(3.0) * p * r - q -
                               (both(3.0) * hh - lg * r) * rsq) *
                                  both(bc.hk3);
  }
  V2 fre{}, fim{}, fx0{}, fx1{};
  if (near != 3) {
    const V2 c4 = both(bc.c4pi);
    fre = csv * c4 / r;
    fim = neg_sn * c4 / r;
    const V2 kh = k * hv;
    const V2 kh2 = kh * kh;
    const V2 t2 = t * t;
    const V2 t3 = t2 * t;
    const V2 c = az / r;
    const V2 cc2 = c * c;
    const V2 cc4 = cc2 * cc2;
    const V2 f1 = (both(3.0) * cc2 - both(1.0)) * t / both(6.0) +
                  (both(35.0) * cc4 - both(30.0) * cc2 + both(3.0)) * t3 /
                      both(40.0);
    const V2 f0 = both(1.0) + f1 * t;
    const V2 g2 = (both(12.0) * cc2 - both(15.0) * cc4 - both(1.0)) * t2 /
                      both(40.0) -
                  cc2 / both(6.0);
    const V2 g3 = (both(3.0) * cc2 - both(5.0) * cc4) * t / both(60.0);
    const V2 g4 = cc4 / both(120.0);
    fx0 = f0 + kh2 * (g2 + kh2 * g4);
    fx1 = kh * (f1 + kh2 * g3);
  }
  const V2 re = pick(near_mask, nre, fre);
  const V2 im = pick(near_mask, nim, fim);
  const V2 x0 = pick(near_mask, nx0, fx0);
  const V2 x1 = pick(near_mask, nx1, fx1);
  out[0] = BerVal{lane0(x0), lane0(x1), model::Cplx{lane0(re), lane0(im)}};
  out[1] = BerVal{lane1(x0), lane1(x1), model::Cplx{lane1(re), lane1(im)}};
  return true;
}

#endif

} // namespace yagi::solver
