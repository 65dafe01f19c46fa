// Reference analysis: a second, plain implementation of one analysis
// (geometry, kernel, matrix fill, inversion, currents, pattern and gain),
// each quantity computed on its own where it is needed, with every sum and
// product in the program's order of operations and no reuse of values (no
// kept blocks, no shared sines). It is slow on purpose; its results must
// match the program's bits.
// GCC 12's loop vectoriser miscompiles some sums of the form
// s = s + p[2i]*p[2i] + p[2i-1]*p[2i-1] (it adds the odd terms twice); the
// reference is evaluated as plain scalar code in source order instead.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-loop-vectorize")
#endif

#include "ref_solver.hpp"

#include <cmath>

#include "model/limits.hpp"
#include "runend/fpmath.hpp"

namespace xcheck {

using yagi::model::cmul;
using yagi::model::PI;
using yagi::runend::cabs;
using yagi::runend::cdiv;
using yagi::runend::fcos;
using yagi::runend::flog;
using yagi::runend::fsin;
using yagi::runend::fsqrt;

namespace {

// Computes one analysis of a stacked antenna array, from the design to currents, efficiency,
// pattern and gain. The geometry step expands antenna 1 into tables for the whole stack. The
// matrix fill turns them into a symmetric complex matrix, inversion replaces that matrix with its
// inverse in place, and the last step multiplies it by the feed voltages and sums the far field.
// The steps share one Analysis and must run in that order. The stacking pattern comes in
// separately as weights, so the far field is summed for antenna 1 alone.
constexpr int NSEG = 3;
// Twice this value, 280, is the number of pattern angles; the literal 281 in weights() is that
// plus entry 0, so the two must change together.
constexpr int NHALF = 140;

Cplx add(Cplx a, Cplx b) { return {a.re + b.re, a.im + b.im}; }
Cplx sub(Cplx a, Cplx b) { return {a.re - b.re, a.im - b.im}; }
Cplx scale(Cplx a, double s) { return {a.re * s, a.im * s}; }
// Kept as a division, because multiplying by a reciprocal can round differently.
Cplx divr(Cplx a, double s) { return {a.re / s, a.im / s}; }

} // namespace

KernelConst kernel_constants(double k) {
  KernelConst c;
  c.k = k;
  c.c8pi = 0.125 / PI;
  c.c4pi = 0.25 / PI;
  c.hk2 = k * k / 2;
  c.hk3 = c.hk2 * k / 3;
  return c;
}

// Takes the phase at the centre distance r out as efac and expands the remaining exp(-jk(R-r)) in
// powers of k. Close in, the terms are integrated exactly over the sub-segment; farther out, a
// series in h/r replaces them.
KernelParts kernel_parts(double z, double rho2, double a2, double h, const KernelConst& c) {
  const double k = c.k;
  const double rsq = z * z + rho2 + a2;
  const double r = fsqrt(rsq);
  const double az = std::fabs(z);
  const double zsq = az * az;
  // Squared distance perpendicular to the wire, recovered by subtraction; writing rho2 + a2
  // instead could change the last bits.
  const double p2 = rsq - zsq;
  const double t = h / r;
  Cplx efac{fcos(k * r), -fsin(k * r)};
  double x0, x1;
  // Equality goes to the series: z = 0, rho2 = 0, a2 = 1 and h equal to this constant give t equal
  // to it, hence a difference of 0.
  if (t - 0.10000000149011612 > 0) {
    efac = {efac.re * c.c8pi / h, efac.im * c.c8pi / h};
    const double za = az - h;
    const double zb = az + h;
    const double ra = fsqrt(za * za + p2);
    const double rb = fsqrt(zb * zb + p2);
    double l;
    // Both forms are equal on paper because (ra - za)(ra + za) = p2. With za = -1 and p2 = 1e-20,
    // ra rounds to 1 and za + ra to 0, so the other form would divide by zero; this one gives
    // about 2 / 1e-20.
    if (za <= 0) {
      l = flog((zb + rb) * (ra - za) / p2);
    } else {
      l = flog((zb + rb) / (za + ra));
    }
    const double hh = 2 * h;
    // l, p and q are the integrals of 1/R, R and R squared over the sub-segment; x0 and x1 combine
    // them into the expansion's even and odd powers of k.
    const double p = (zb * rb - za * ra + p2 * l) / 2;
    const double q = (h * h / 3 + p2 + zsq) * hh;
    x0 = ((2 * hh - l * r) * r - p) * c.hk2 + l;
    x1 = (l * r - hh) * k - (3 * p * r - q - (3 * hh - l * r) * rsq) * c.hk3;
  } else {
    efac = {efac.re * c.c4pi / r, efac.im * c.c4pi / r};
    const double kh = k * h;
    const double kh2 = kh * kh;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double cc = az / r;
    const double c2 = cc * cc;
    const double c4 = c2 * c2;
    const double f1 = (3 * c2 - 1) * t / 6 + (35 * c4 - 30 * c2 + 3) * t3 / 40;
    const double f0 = 1 + f1 * t;
    const double g2 = (12 * c2 - 15 * c4 - 1) * t2 / 40 - c2 / 6;
    const double g3 = (3 * c2 - 5 * c4) * t / 60;
    const double g4 = c4 / 120;
    x0 = f0 + kh2 * (g2 + kh2 * g4);
    x1 = kh * (f1 + kh2 * g3);
  }
  return {x0, x1, efac};
}

Cplx kernel(double z, double rho2, double a2, double h, const KernelConst& c) {
  const KernelParts p = kernel_parts(z, rho2, a2, h, c);
  return cmul(Cplx{p.x0, p.x1}, p.efac);
}

// The near form of kernel_parts with z = 0 and rho2 = 0, where both ends lie at distance rh. It
// applies no h/r threshold, so fat wires use it too. seg must equal 2 * h, since it stands in for
// hh.
Cplx self_kernel(double a, double h, double seg, const KernelConst& c) {
  const double k = c.k;
  const double a2 = a * a;
  const Cplx e{fcos(k * a) * c.c8pi / h, -fsin(k * a) * c.c8pi / h};
  const double rh = fsqrt(h * h + a2);
  const double l = flog((rh + h) * (rh + h) / a2);
  const double p = (2 * h * rh + l * a2) / 2;
  const double q = (h * h / 3 + a2) * seg;
  const double x0 = ((2 * seg - l * a) * a - p) * c.hk2 + l;
  const double x1 =
      (l * a - seg) * k - (3 * p * a - q - (3 * seg - l * a) * a2) * c.hk3;
  return cmul(Cplx{x0, x1}, e);
}

double wave_number(double fmhz) { return 2 * PI * fmhz / 299.79998779296875; }

std::vector<double> weights(const Design& d) {
  std::vector<double> wpat(281, 0.0);
  const double kd = d.dist * d.wavek;
  const int n2 = NHALF + NHALF;
  const double dth = PI / n2;
  const double th0 = -dth / 2;
  // Starting half a step below zero puts the samples at interval midpoints, away from 0 and PI,
  // where 1 - u * u could vanish. The angle is built by repeated addition, whose rounding differs
  // from i * dth.
  double theta = th0;
  for (int i = 1; i <= n2; ++i) {
    theta = theta + dth;
    const double sinth = fsin(theta);
    double sum = 0;
    double phi = th0;
    for (int j = 1; j <= n2; ++j) {
      phi = phi + dth;
      const double cosph = fcos(phi);
      const double sinph = fsin(phi);
      const double u = sinth * cosph;
      const double ax = kd * sinth * cosph;
      const double ay = kd * sinth * sinph;
      double sumc = 0, sums = 0;
      for (int k = 1; k <= d.nant; ++k) {
        const double ph = ax * d.xant[k] + ay * d.yant[k];
        sumc = sumc + fcos(ph);
        sums = sums + fsin(ph);
      }
      // Pattern of a half-wave dipole along x; u is the cosine of the angle to that axis.
      const double dd = fcos(PI * u / 2) / fsqrt(1 - u * u);
      sum = sum + (sumc * sumc + sums * sums) * dd * dd;
    }
    wpat[i] = fsqrt(sum * sinth);
  }
  // The unrooted sum at theta = 0, where all antennas add in phase, without the sine factor: two
  // antennas give sqrt(280 * 4), about 33.5. It normalises the other weights.
  wpat[0] = fsqrt(static_cast<double>(n2 * d.nant * d.nant));
  return wpat;
}

void geometry(const Design& d, Analysis& a) {
  a.nelt = d.nelem * d.nant;
  a.nunk = NSEG * a.nelt;
  // kdiag and kstep are filled for comparison with the program; the later steps here do not read
  // them.
  a.kdiag = (a.nunk + 1) * (NSEG + 1) / 2;
  a.nt = 2 * NSEG + 2;
  a.kstep = (a.nunk + 1) * NSEG;
  a.nfeed = d.nant;
  a.ifeed.assign(a.nfeed + 1, 0);
  a.vfeed.assign(a.nfeed + 1, Cplx{});
  for (int m = 1; m <= d.nant; ++m) {
    // Middle unknown of each antenna's second element, so a design needs at least two elements.
    // With three per antenna the feeds are unknowns 5 and 14.
    a.ifeed[m] = (NSEG + 1) / 2 + NSEG + (m - 1) * NSEG * d.nelem;
    a.vfeed[m] = Cplx{1, 0};
  }
  // Sizes the tables from nelt, so nelt has to be set first.
  a.clear_geometry();
  for (int i = 1; i <= d.nelem; ++i) {
    const double s =
        0.765999972820282 / ((NSEG + 2) * (NSEG + 1)) +
        (1.5 / fsqrt(NSEG) - 0.949999988079071) * d.erad[i] / d.elen[i];
    // A quarter of a sub-segment. elen is a half length: 5.3 m with radius 0.01 gives s of about
    // 0.038 and dl of about 0.344, so the eight sub-segments span about 11.0 m instead of 10.6 m.
    const double dl = (1 + s) * d.elen[i] / (4 * (NSEG + 1));
    for (int k = 1; k <= d.nant; ++k) {
      const int j = i + (k - 1) * d.nelem;
      a.dlseg[j] = dl;
      a.elen[j] = d.elen[i];
      a.erad[j] = d.erad[i];
      a.rloss[j] = 0.00022000000171829015 / a.erad[j];
      a.epos[j] = d.epos[i];
      a.xoff[j] = d.dist * d.xant[k];
      a.yoff[j] = d.dist * d.yant[k];
    }
  }
}

// Each element carries three unknowns, each spanning four of its eight sub-segments and starting
// two after the last: 1-4, 3-6 and 5-8. An entry is a weighted sum of kernel values for the
// current (sa) plus one for the charge (sb). Only the lower triangle is computed.
void impedance_matrix(double wavek, Analysis& a) {
  const double k = wavek;
  const int nt = a.nt;
  const Cplx cj{0, 1};
  const double eta = 376.730712890625;
  const KernelConst c = kernel_constants(k);
  const Cplx zfa = scale(scale(cj, k), eta);
  const Cplx zfphi = divr(scale(Cplx{-cj.re, -cj.im}, eta), k);

  a.zmat.assign(static_cast<std::size_t>(a.nunk) * a.nunk, Cplx{});
  std::vector<Cplx> psi(785);
  const double w[4] = {1, 3, 3, 1};
  const double s[4] = {1, 1, -1, -1};

  for (int i = 1; i <= a.nelt; ++i) {
    const double a2 = a.erad[i] * a.erad[i];
    const double hseg = 2 * a.dlseg[i];
    const double seg = 4 * a.dlseg[i];
    const double arad = a.erad[i];

    // Self values at 0..nt-1 sub-segment lengths: psi[n+1] is Pn.
    psi[1] = self_kernel(arad, hseg, seg, c);
    double zn = 0;
    for (int n = 2; n <= nt; ++n) {
      zn = zn + seg;
      psi[n] = kernel(zn, 0.0, a2, hseg, c);
    }
    // Reads psi by reference, so the self block must be finished before the pair loop below
    // overwrites the same storage. The largest offset, 4 + 3 = 7, reaches psi[8], the last self
    // value.
    auto pv = [&](int m) { return psi[std::abs(m) + 1]; };

    for (int ia = 1; ia <= 3; ++ia) {
      for (int ja = ia; ja <= 3; ++ja) {
        const int dd = 2 * (ja - ia);
        // On one wire only the separation matters, so the 16 products collapse to seven: 1, 6, 15,
        // 20, 15, 6, 1 is w correlated with itself, and the sb factors are s correlated with
        // itself.
        Cplx sa{};
        sa = add(sa, pv(dd - 3));
        sa = add(sa, scale(pv(dd - 2), 6));
        sa = add(sa, scale(pv(dd - 1), 15));
        sa = add(sa, scale(pv(dd), 20));
        sa = add(sa, scale(pv(dd + 1), 15));
        sa = add(sa, scale(pv(dd + 2), 6));
        sa = add(sa, pv(dd + 3));
        Cplx sb{};
        sb = sub(sb, pv(dd - 3));
        sb = sub(sb, scale(pv(dd - 2), 2));
        sb = add(sb, pv(dd - 1));
        sb = add(sb, scale(pv(dd), 4));
        sb = add(sb, pv(dd + 1));
        sb = sub(sb, scale(pv(dd + 2), 2));
        sb = sub(sb, pv(dd + 3));
        const Cplx va = cmul(scale(scale(sa, a.dlseg[i]), a.dlseg[i]), zfa);
        const Cplx vp = cmul(divr(sb, 4), zfphi);
        a.z(3 * (i - 1) + ja, 3 * (i - 1) + ia) = add(va, vp);
      }
    }
    const int cc = 3 * (i - 1) + 2;
    // Wire loss enters only at the element's middle unknown, matching the loss sum in
    // currents_and_pattern.
    a.z(cc, cc).re = a.z(cc, cc).re + a.rloss[i];

    for (int j2 = i + 1; j2 <= a.nelt; ++j2) {
      const double de = a.epos[i] - a.epos[j2];
      const double dy = a.yoff[i] - a.yoff[j2];
      const double rho2 = de * de + dy * dy;
      const double segj = 4 * a.dlseg[j2];
      // Centre of the first sub-segment; the eight centres run from -3.5 to +3.5 lengths about the
      // element's middle.
      double zi = a.xoff[i] - (NSEG + 0.5) * seg;
      const double zj0 = a.xoff[j2] - (NSEG + 0.5) * segj;
      for (int is = 1; is <= nt; ++is) {
        double zj = zj0;
        for (int js = 1; js <= nt; ++js) {
          psi[(is - 1) * nt + js] = kernel(zi - zj, rho2, a2, hseg, c);
          zj = zj + segj;
        }
        zi = zi + seg;
      }
      for (int ia = 1; ia <= 3; ++ia) {
        for (int ja = 1; ja <= 3; ++ja) {
          Cplx sa{}, sb{};
          for (int r = 0; r <= 3; ++r) {
            for (int q = 0; q <= 3; ++q) {
              // Row 2 * ia - 1 + r and column 2 * ja - 1 + q of the 8 by 8 kernel table. For ia =
              // 2, ja = 3 and r = q = 0 that is row 3, column 5, index 21.
              const Cplx v = psi[(2 * ia - 2 + r) * nt + 2 * ja - 1 + q];
              sa = add(sa, scale(v, w[r] * w[q]));
              sb = add(sb, scale(v, s[r] * s[q]));
            }
          }
          const Cplx va = cmul(scale(scale(sa, a.dlseg[i]), a.dlseg[j2]), zfa);
          const Cplx vp = cmul(divr(sb, 4), zfphi);
          a.z(3 * (j2 - 1) + ja, 3 * (i - 1) + ia) = add(va, vp);
        }
      }
    }
  }
  // The upper triangle is copied, not computed: pair blocks use the lower-numbered element's
  // radius and sub-segment, so swapping the elements could give another value.
  for (int j = 2; j <= a.nunk; ++j) {
    for (int i = 1; i <= j - 1; ++i) a.z(i, j) = a.z(j, i);
  }
}

// Gauss-Jordan inversion in place with row pivoting. The matrix must be nonsingular, as pivots are
// not tested for zero. On return ipiv is back to 1..n, not a record of the swaps.
void invert(int n, std::vector<Cplx>& zmat, std::vector<int>& ipiv) {
  auto A = [&](int i, int j) -> Cplx& { return zmat[(i - 1) + (j - 1) * n]; };
  ipiv.assign(n + 1, 0);
  for (int r = 1; r <= n; ++r) ipiv[r] = r;
  for (int k = 1; k <= n; ++k) {
    int p = k;
    for (int i = k; i <= n; ++i) {
      // Strictly greater, so among equal magnitudes the earliest row stays the pivot.
      if (cabs(A(i, k)) - cabs(A(p, k)) > 0) p = i;
    }
    std::swap(ipiv[k], ipiv[p]);
    const Cplx piv = A(p, k);
    for (int j = 1; j <= n; ++j) {
      const Cplx t = A(p, j);
      A(p, j) = A(k, j);
      A(k, j) = cdiv(t, piv);
    }
    // The pivot column holds the growing inverse, so piv / piv is replaced by 1 / piv.
    A(k, k) = cdiv(Cplx{1, 0}, piv);
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      const Cplx f = A(i, k);
      // Cleared after saving f, so the loop leaves -f / piv here, the inverse's entry.
      A(i, k) = Cplx{0, 0};
      for (int j = 1; j <= n; ++j) A(i, j) = sub(A(i, j), cmul(f, A(k, j)));
    }
  }
  // Row swaps before inversion become column swaps of the inverse. From ipiv 2, 3, 1, column 1 is
  // exchanged with column 2, then with column 3, and the record is in order.
  for (int j = 1; j <= n; ++j) {
    while (ipiv[j] != j) {
      const int m = ipiv[j];
      for (int i = 1; i <= n; ++i) std::swap(A(i, j), A(i, m));
      ipiv[j] = ipiv[m];
      ipiv[m] = m;
    }
  }
}

namespace {

// Far-field sum of antenna 1 in the direction with cosine cth to the boom.
Cplx far_sum(const Design& d, const Analysis& a, double cth) {
  Cplx fsum{0, 0};
  const double akc = d.wavek * cth;
  for (int i = 1; i <= d.nelem; ++i) {
    const double p = a.epos[i] * akc;
    const Cplx ph{fcos(p), fsin(p)};
    for (int k = 3 * (i - 1) + 1; k <= 3 * (i - 1) + 3; ++k) {
      // The 8 is 1 + 3 + 3 + 1, the sum of the weights used for an unknown in the matrix fill.
      fsum = add(fsum, cmul(scale(scale(a.cur[k], a.dlseg[i]), 8), ph));
    }
  }
  return fsum;
}

} // namespace

void currents_and_pattern(const Design& d, const std::vector<double>& wpat,
                          Analysis& a) {
  const int n = a.nunk;
  a.vexc.assign(n + 1, Cplx{0, 0});
  for (int m = 1; m <= a.nfeed; ++m) a.vexc[a.ifeed[m]] = a.vfeed[m];
  a.cur.assign(n + 1, Cplx{0, 0});
  for (int k = 1; k <= n; ++k) {
    Cplx csum{0, 0};
    // Sums down column k, relying on the symmetry of the inverse. Rounding may leave it slightly
    // unsymmetric, so summing along the row could change bits.
    for (int j = 1; j <= n; ++j) csum = add(csum, cmul(a.z(j, k), a.vexc[j]));
    a.cur[k] = csum;
  }
  double pin = 0;
  for (int m = 1; m <= a.nfeed; ++m) {
    const int k = a.ifeed[m];
    const Cplx z = cdiv(a.vexc[k], a.cur[k]);
    // Overwritten on each pass, so the last feed's impedance remains, while pin collects the power
    // of all feeds.
    a.zre = z.re;
    a.zim = z.im;
    const double c = cabs(a.cur[k]);
    pin = pin + c * c * z.re;
  }
  double ploss = 0;
  for (int i = 1; i <= a.nelt; ++i) {
    const double c = cabs(a.cur[3 * (i - 1) + 2]);
    ploss = ploss + std::fabs(a.rloss[i]) * (c * c);
  }
  a.eff = pin / (pin + ploss);

  double fabs_ = cabs(far_sum(d, a, 1.0));
  double fnorm = fabs_ * fabs_;
  fabs_ = cabs(far_sum(d, a, -1.0));
  a.bfrat = fabs_ * fabs_ / fnorm;
  // Up to here fnorm is the forward power; now it becomes the divisor for pattern values.
  // Including eff makes psum vary as 1 / eff, and so the gain as eff.
  fnorm = fsqrt(fnorm * a.eff) * wpat[0];

  a.npts = NHALF + NHALF;
  const double dth = PI / a.npts;
  double theta = -dth / 2;
  double psum = 0;
  a.pat.assign(2 * a.npts + 1, 0);
  for (int i = 1; i <= a.npts; ++i) {
    theta = theta + dth;
    Cplx f = far_sum(d, a, fcos(theta));
    f = {f.re * wpat[i] / fnorm, f.im * wpat[i] / fnorm};
    a.pat[2 * i - 1] = f.im;
    a.pat[2 * i] = f.re;
    psum = psum + f.re * f.re + f.im * f.im;
  }
  a.psum = psum;
  a.gain = a.npts * 1.2209999561309814 / psum / PI;
}

// wpat must come from weights() for the same layout and wave number; it does not depend on the
// elements, so designs differing only in those can share it.
void analyse(const Design& d, const std::vector<double>& wpat, Analysis& a) {
  geometry(d, a);
  impedance_matrix(d.wavek, a);
  invert(a.nunk, a.zmat, a.ipiv);
  currents_and_pattern(d, wpat, a);
}

} // namespace xcheck
