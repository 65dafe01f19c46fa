// The blocks of ZMAT that CALZ forms: the diagonal block of one element and
// the block of a pair of elements, with the closed-form self value of the
// kernel. Every element carries three overlapping triangular currents over
// its eight sub-segments; an entry joins the vector-potential sum SA
// (triangle values times kernel) and the scalar-potential sum SB (slopes
// times kernel). The kernel is averaged over the sub-segments of the
// lower-numbered element and sampled at the sub-segment midpoints of the
// other.
//
// The kernel table of a pair of unequal elements is formed two values at a
// time (ber_pair, the very operations of BER in each lane) with the
// floating-point traps held. If that raises any flag the traps watch, or
// meets a domain that BER tests, the table is formed again one value at a
// time with the traps on, so that a fault is reported where the plain fill
// meets it.
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "model/fpbits.hpp"
#include "model/limits.hpp"
#include "solver/element_blocks.hpp"
#include "solver/kernel.hpp"
#include "runend/fpmath.hpp"

namespace yagi::solver {

using namespace yagi::model;

Cplx self_value(double a, double h, double seg, const BerConst& bc) {
  const double k = bc.k;
  double sn, cs;
  runend::fsincos(k * a, sn, cs);
  const Cplx e{cs * bc.c8pi / h, -sn * bc.c8pi / h};
  const double a2 = a * a;
  const double rh = runend::fsqrt(h * h + a2);
  const double l = runend::flog((rh + h) * (rh + h) / a2);
  const double p = (2.0 * h * rh + l * a2) / 2.0;
  const double q = (h * h / 3.0 + a2) * seg;
  const double x0 = ((2.0 * seg - l * a) * a - p) * bc.hk2 + l;
  const double x1 =
      (l * a - seg) * k - (3.0 * p * a - q - (3.0 * seg - l * a) * a2) * bc.hk3;
  return cmul(Cplx{x0, x1}, e);
}

namespace {

inline Cplx kernel(double z, double rho2, double a2, double h,
                   const BerConst& bc) {
  const BerVal v = ber(z, rho2, a2, h, bc);
  return cmul(Cplx{v.x0, v.x1}, v.efac);
}

// SA*dli*dlj*ZFA + (SB/4)*ZFPHI
inline Cplx entry(Cplx sa, Cplx sb, double dli, double dlj, Cplx zfa,
                  Cplx zfphi) {
  return cadd(cmul(cscale(cscale(sa, dli), dlj), zfa),
              cmul(Cplx{sb.re / 4.0, sb.im / 4.0}, zfphi));
}

// The kernel table of a pair (kept out of the frame: every entry is written
// before it is read, and a local array of Cplx would be cleared each time).
constinit Cplx pair_psi[8 * 8];

#if defined(__SSE2__)
// 0 or at least 2^-900 in magnitude: sums of such numbers are 0 or normal.
inline bool plain_size(double x) {
  return zero_or_within(x, 0x1p-900, std::numeric_limits<double>::infinity());
}

// The kernel table of a pair of unequal elements, two values at a time with
// the traps held (all exceptions masked, their flags cleared, the state put
// back after). True when it is the table the fill one value at a time gives
// without a fault: nothing gave up, no flag of invalid, division by zero,
// overflow or underflow was raised, and no denormal operand was met (with
// the traps on, an exactly subnormal result traps; held, it raises no
// flag, but the next operation that uses it raises the denormal flag), and
// no value of the table is subnormal.
bool pair_kernels_paired(double zi0, double zj0, double seg, double segj,
                         double rho2, double a2, double h, const FillConst& fc,
                         Cplx* psi) {
  constexpr int nt = 8;
  if (!plain_size(zi0) || !plain_size(zj0) || !plain_size(seg) ||
      !plain_size(segj))
    return false;
  const unsigned csr = _mm_getcsr();
  _mm_setcsr((csr | 0x1f80u) & ~0x3fu);
  bool ok = true;
  double zi = zi0;
  for (int is = 1; ok && is <= nt; ++is) {
    double zj = zj0;
    for (int js = 1; ok && js <= nt; js += 2) {
      double z[2];
      z[0] = zi - zj;
      zj = zj + segj;
      z[1] = zi - zj;
      zj = zj + segj;
      BerVal v[2];
      ok = ber_pair(z, rho2, a2, h, fc.bc, v);
      if (ok) {
        Cplx* const row = psi + (is - 1) * nt + js - 1;
        row[0] = cmul(Cplx{v[0].x0, v[0].x1}, v[0].efac);
        row[1] = cmul(Cplx{v[1].x0, v[1].x1}, v[1].efac);
      }
    }
    zi = zi + seg;
  }
  // Invalid, denormal operand, division by zero, overflow, underflow.
  const unsigned raised = _mm_getcsr() & 0x1fu;
  _mm_setcsr(csr);
  if (!ok || raised != 0) return false;
  for (int e = 0; e < nt * nt; ++e)
    if (is_subnormal(psi[e].re) || is_subnormal(psi[e].im)) return false;
  return true;
}
#endif

} // namespace

// The six entries of the diagonal block from the self values at 0..7
// sub-segment lengths.
void self_block(double dli, double arad, const FillConst& fc, Cplx out[6]) {
  const double a2 = arad * arad;
  const double h = 2.0 * dli;
  const double seg = 4.0 * dli;
  // Self values P0..P7 at 0..7 sub-segment lengths along the element.
  Cplx psi[8];
  psi[0] = self_value(arad, h, seg, fc.bc);
  double zn = 0.0;
  for (int m = 2; m <= 8; ++m) {
    zn = zn + seg;
    psi[m - 1] = kernel(zn, 0.0, a2, h, fc.bc);
  }
  auto pp = [&psi](int x) { return psi[x < 0 ? -x : x]; };
  int o = 0;
  for (int ia = 1; ia <= NSEG; ++ia) {
    for (int ja = ia; ja <= NSEG; ++ja) {
      const int d = 2 * (ja - ia);
      Cplx sa = pp(d - 3);
      sa = cadd(sa, cscale(pp(d - 2), 6.0));
      sa = cadd(sa, cscale(pp(d - 1), 15.0));
      sa = cadd(sa, cscale(pp(d), 20.0));
      sa = cadd(sa, cscale(pp(d + 1), 15.0));
      sa = cadd(sa, cscale(pp(d + 2), 6.0));
      sa = cadd(sa, pp(d + 3));
      const Cplx p3 = pp(d - 3);
      Cplx sb{-p3.re, -p3.im};
      sb = csub(sb, cscale(pp(d - 2), 2.0));
      sb = cadd(sb, pp(d - 1));
      sb = cadd(sb, cscale(pp(d), 4.0));
      sb = cadd(sb, pp(d + 1));
      sb = csub(sb, cscale(pp(d + 2), 2.0));
      sb = csub(sb, pp(d + 3));
      out[o++] = entry(sa, sb, dli, dli, fc.zfa, fc.zfphi);
    }
  }
}

// The nine entries of a pair's block from its 8 x 8 kernel table.
void pair_block(double dli, double arad, double dlj, double rho2, double zi0,
                double zj0, const FillConst& fc, Cplx out[9]) {
  static constexpr double w[4] = {1.0, 3.0, 3.0, 1.0};
  static constexpr double s[4] = {1.0, 1.0, -1.0, -1.0};
  constexpr int nt = 8;
  const double a2 = arad * arad;
  const double h = 2.0 * dli;
  const double seg = 4.0 * dli;
  const double segj = 4.0 * dlj;
  Cplx* const psi = pair_psi;
  if (zi0 == zj0 && seg == segj) {
    // Both rows of sample points are the same numbers, so the axial
    // distance of (JS, IS) is the exact negative of that of (IS, JS), and
    // the kernel, which depends on |z| only, takes the same value.
    double zi = zi0;
    for (int is = 1; is <= nt; ++is) {
      double zj = zj0;
      for (int js = 1; js <= nt; ++js) {
        if (js >= is)
          psi[(is - 1) * nt + js - 1] = kernel(zi - zj, rho2, a2, h, fc.bc);
        else
          psi[(is - 1) * nt + js - 1] = psi[(js - 1) * nt + is - 1];
        zj = zj + segj;
      }
      zi = zi + seg;
    }
  } else {
#if defined(__SSE2__)
    const bool done =
        pair_kernels_paired(zi0, zj0, seg, segj, rho2, a2, h, fc, psi);
#else
    const bool done = false;
#endif
    double zi = zi0;
    for (int is = 1; !done && is <= nt; ++is) {
      double zj = zj0;
      for (int js = 1; js <= nt; ++js) {
        psi[(is - 1) * nt + js - 1] = kernel(zi - zj, rho2, a2, h, fc.bc);
        zj = zj + segj;
      }
      zi = zi + seg;
    }
  }
  int o = 0;
  for (int ia = 1; ia <= NSEG; ++ia) {
    for (int ja = 1; ja <= NSEG; ++ja) {
      Cplx sa{0.0, 0.0};
      Cplx sb{0.0, 0.0};
      for (int r = 0; r <= 3; ++r) {
        for (int cc = 0; cc <= 3; ++cc) {
          const Cplx v = psi[(2 * ia - 2 + r) * nt + 2 * ja - 2 + cc];
          sa = cadd(sa, cscale(v, w[r] * w[cc]));
          sb = cadd(sb, cscale(v, s[r] * s[cc]));
        }
      }
      out[o++] = entry(sa, sb, dli, dlj, fc.zfa, fc.zfphi);
    }
  }
}

} // namespace yagi::solver
