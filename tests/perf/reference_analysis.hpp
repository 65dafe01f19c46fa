// A plain analysis written straight from the formulas, in the loop order in
// which they are stated and with nothing reused: the stack geometry, the
// kernel with 64 calls per pair and 7 per element, the matrix fill, the
// row-by-row Gauss-Jordan inversion, currents, efficiency, far field and
// gain, and the pattern weights with the azimuth loop inside the polar one.
// The fast analysis of the program must give the same bits.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "model/blocks.hpp"
#include "textio/fpmath.hpp"

namespace perf_ref {

using yagi::model::Cplx;
using yagi::model::PI;

// Vectors count from 0 here, while the shared blocks count from 1. epos lies along the boom; xant
// and yant are in units of dist and become metres only when multiplied by it.
struct Antenna {
  int nelem = 0;
  std::vector<double> epos, elen, erad; // antenna 1, metres
  int nant = 0;
  double dist = 0;
  std::vector<double> xant, yant;
  double wavek = 0;
};

// The shared blocks' view of the antenna, as the program's runs leave it.
inline Antenna from_blocks() {
  using namespace yagi::model;
  Antenna a;
  a.nelem = scalrs.nelem;
  // The index shifts by one here: element 1 of the blocks lands at epos[0], and the code below
  // reads it back as [i - 1].
  for (int i = 1; i <= a.nelem; ++i) {
    a.epos.push_back(eltab.epos(i));
    a.elen.push_back(eltab.elen(i));
    a.erad.push_back(eltab.erad(i));
  }
  a.nant = layout.nant;
  a.dist = layout.dist;
  for (int k = 1; k <= a.nant; ++k) {
    a.xant.push_back(layout.xant(k));
    a.yant.push_back(layout.yant(k));
  }
  a.wavek = scalrs.wavek;
  return a;
}

// cur and pat count from 0. With several antennas, zre and zim hold the feed impedance of the last
// one, because the feed loop overwrites them each time round.
struct Result {
  int n = 0;
  std::vector<Cplx> zmat; // impedance matrix, column by column
  std::vector<Cplx> zinv; // its inverse
  std::vector<Cplx> cur;
  double zre = 0, zim = 0, eff = 0, bfrat = 0, gain = 0;
  std::vector<double> pat;
};

inline Cplx cm(Cplx a, Cplx b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Cplx ca(Cplx a, Cplx b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx cs(Cplx a, Cplx b) { return {a.re - b.re, a.im - b.im}; }
// Chained calls such as cr(cr(x, a), b) round after each factor. Merging the factors into one
// product can change the last bits, which a bit-for-bit comparison would show.
inline Cplx cr(Cplx a, double s) { return {a.re * s, a.im * s}; }

// The averaged kernel at axial distance z.
inline Cplx kernel(double z, double rho2, double a2, double h, double k,
                   double hk2, double hk3, double c8pi, double c4pi) {
  using yagi::textio::fsqrt;
  using yagi::textio::flog;
  using yagi::textio::fsin;
  using yagi::textio::fcos;
  using yagi::textio::cabs;
  using yagi::textio::cdiv;
  const double rsq = z * z + rho2 + a2;
  const double r = fsqrt(rsq);
  const double az = std::fabs(z);
  const double zsq = az * az;
  // The squared radial distance is taken back out of rsq and not formed as rho2 + a2. A wire very
  // thin beside z therefore loses its radius here: p2 becomes zero, and the logarithm's argument
  // below divides by it.
  const double p2 = rsq - zsq;
  const double t = h / r;
  Cplx efac{fcos(k * r), -fsin(k * r)};
  double x0, x1;
  // Near points take the closed form with the logarithm, distant ones a series in t. With h =
  // 0.05, r = 0.4 gives t = 0.125 and the closed form; r = 0.6 gives about 0.083 and the series.
  // The scale differs to match: 1/(8 pi h) goes with the logarithm, 1/(4 pi r) with a series that
  // starts at 1.
  if (t - 0.10000000149011612 > 0) {
    efac = Cplx{efac.re * c8pi / h, efac.im * c8pi / h};
    const double za = az - h, zb = az + h;
    const double ra = fsqrt(za * za + p2), rb = fsqrt(zb * zb + p2);
    // Both forms are equal in exact arithmetic, since (ra - za)(ra + za) = p2. When the point lies
    // within the segment's length za is negative, and za + ra would cancel badly on a thin wire.
    double l;
    if (za <= 0)
      l = flog((zb + rb) * (ra - za) / p2);
    else
      l = flog((zb + rb) / (za + ra));
    const double hh = 2 * h;
    const double p = (zb * rb - za * ra + p2 * l) / 2;
    const double q = (h * h / 3 + p2 + zsq) * hh;
    x0 = ((2 * hh - l * r) * r - p) * hk2 + l;
    x1 = (l * r - hh) * k - (3 * p * r - q - (3 * hh - l * r) * rsq) * hk3;
  } else {
    efac = Cplx{efac.re * c4pi / r, efac.im * c4pi / r};
    const double kh = k * h, kh2 = kh * kh;
    const double t2 = t * t, t3 = t2 * t;
    const double c = az / r, c2 = c * c, c4 = c2 * c2;
    const double f1 = (3 * c2 - 1) * t / 6 + (35 * c4 - 30 * c2 + 3) * t3 / 40;
    const double f0 = 1 + f1 * t;
    const double g2 = (12 * c2 - 15 * c4 - 1) * t2 / 40 - c2 / 6;
    const double g3 = (3 * c2 - 5 * c4) * t / 60;
    const double g4 = c4 / 120;
    x0 = f0 + kh2 * (g2 + kh2 * g4);
    x1 = kh * (f1 + kh2 * g3);
  }
  return cm(Cplx{x0, x1}, efac);
}

inline Result analyse(const Antenna& an) {
  using yagi::textio::fsqrt;
  using yagi::textio::flog;
  using yagi::textio::fsin;
  using yagi::textio::fcos;
  using yagi::textio::cabs;
  using yagi::textio::cdiv;
  Result res;
  const int nelem = an.nelem, nant = an.nant;
  const int nelt = nelem * nant;
  const int n = 3 * nelt;
  res.n = n;
  // Stack geometry from antenna 1.
  std::vector<double> dlseg(nelt + 1), erad(nelt + 1), rloss(nelt + 1),
      epos(nelt + 1), xoff(nelt + 1), yoff(nelt + 1);
  for (int i = 1; i <= nelem; ++i) {
    // The effective length is slightly more than the real one. For a half length of 0.5 and radius
    // 0.004, s is about 0.0376 and dl about 0.03243, so eight subsegments of 4 dl span about 1.038
    // instead of 1.
    const double s = 0.765999972820282 / ((3 + 2) * (3 + 1)) +
                     (1.5 / fsqrt(3.0) - 0.949999988079071) * an.erad[i - 1] /
                         an.elen[i - 1];
    const double dl = (1 + s) * an.elen[i - 1] / 16;
    // Every copy of an element gets the same lengths and radius; only the offsets differ. Unknowns
    // run antenna by antenna, three to an element.
    for (int k = 1; k <= nant; ++k) {
      const int j = i + (k - 1) * nelem;
      dlseg[j] = dl;
      erad[j] = an.erad[i - 1];
      rloss[j] = 0.00022000000171829015 / erad[j];
      epos[j] = an.epos[i - 1];
      xoff[j] = an.dist * an.xant[k - 1];
      yoff[j] = an.dist * an.yant[k - 1];
    }
  }

  // Matrix fill.
  const double k = an.wavek;
  const Cplx cj{0, 1};
  const double eta = 376.730712890625;
  const double c8pi = 0.125 / PI, c4pi = 0.25 / PI;
  const Cplx zfa = cr(cr(cj, k), eta);
  const Cplx mcj{-cj.re, -cj.im};
  const Cplx t = cr(mcj, eta);
  const Cplx zfphi{t.re / k, t.im / k};
  const double hk2 = k * k / 2, hk3 = hk2 * k / 3;
  std::vector<Cplx> z(static_cast<size_t>(n) * n);
  // One-based row q and column p over column-by-column storage.
  auto Z = [&](int q, int p) -> Cplx& {
    return z[static_cast<size_t>(q - 1) + static_cast<size_t>(p - 1) * n];
  };
  Cplx psi[64];
  // Weights of the four subsegments under one basis function: w for the vector potential part, sg
  // for the charge part, where the slope changes sign in the middle.
  const double w[4] = {1, 3, 3, 1}, sg[4] = {1, 1, -1, -1};
  for (int i = 1; i <= nelt; ++i) {
    const double a2 = erad[i] * erad[i], h = 2 * dlseg[i], seg = 4 * dlseg[i];
    const double a = erad[i];
    {
      // Distance zero has its own formula, with the radius itself as the distance r, and uses the
      // closed form without testing t.
      const Cplx e{fcos(k * a) * c8pi / h, -fsin(k * a) * c8pi / h};
      const double rh = fsqrt(h * h + a2);
      const double l = flog((rh + h) * (rh + h) / a2);
      const double p = (2 * h * rh + l * a2) / 2;
      const double q = (h * h / 3 + a2) * seg;
      const double x0 = ((2 * seg - l * a) * a - p) * hk2 + l;
      const double x1 =
          (l * a - seg) * k - (3 * p * a - q - (3 * seg - l * a) * a2) * hk3;
      psi[0] = cm(Cplx{x0, x1}, e);
    }
    double zn = 0;
    for (int m = 2; m <= 8; ++m) {
      zn = zn + seg;
      psi[m - 1] = kernel(zn, 0, a2, h, k, hk2, hk3, c8pi, c4pi);
    }
    // On one element the kernel depends only on the separation in subsegments, so psi[0..7] is
    // enough and negative separations mirror: P(-3) is psi[3].
    auto P = [&](int x) { return psi[x < 0 ? -x : x]; };
    for (int ia = 1; ia <= 3; ++ia)
      for (int ja = ia; ja <= 3; ++ja) {
        const int d = 2 * (ja - ia);
        // The sixteen weight products collected by separation: 1+9+9+1 = 20 at zero, 3+9+3 = 15 at
        // one, 3+3 = 6 at two and 1 at three. cb_ does the same for the signs in sg.
        const int ca_[7] = {1, 6, 15, 20, 15, 6, 1};
        const int cb_[7] = {-1, -2, 1, 4, 1, -2, -1};
        Cplx sa{0, 0}, sb{0, 0};
        for (int m = 0; m < 7; ++m) {
          sa = ca(sa, cr(P(d - 3 + m), ca_[m]));
          sb = ca(sb, cr(P(d - 3 + m), cb_[m]));
        }
        Z(3 * (i - 1) + ja, 3 * (i - 1) + ia) =
            ca(cm(cr(cr(sa, dlseg[i]), dlseg[i]), zfa),
               cm(Cplx{sb.re / 4, sb.im / 4}, zfphi));
      }
    // The wire loss enters at the middle unknown alone, the same unknown whose current gives the
    // lost power further down.
    Z(3 * (i - 1) + 2, 3 * (i - 1) + 2).re += rloss[i];
    for (int j2 = i + 1; j2 <= nelt; ++j2) {
      // xoff is left out because it runs along the elements and belongs to the axial distance. For
      // elements on one line rho2 is zero, and only the wire radius keeps the distance from
      // vanishing.
      const double rho2 = (epos[i] - epos[j2]) * (epos[i] - epos[j2]) +
                          (yoff[i] - yoff[j2]) * (yoff[i] - yoff[j2]);
      const double segj = 4 * dlseg[j2];
      // Subsegment centres go from -3.5 to +3.5 steps. They are reached by repeated addition,
      // whose rounding is part of the result; computing each as a multiple of seg could give other
      // bits.
      double zi = xoff[i] - (3 + 0.5) * seg;
      const double zj0 = xoff[j2] - (3 + 0.5) * segj;
      for (int is = 1; is <= 8; ++is) {
        double zj = zj0;
        for (int js = 1; js <= 8; ++js) {
          // Radius and half length are those of element i, the lower-numbered one, so exchanging i
          // and j2 would not give the same value when the elements differ.
          psi[(is - 1) * 8 + js - 1] =
              kernel(zi - zj, rho2, a2, h, k, hk2, hk3, c8pi, c4pi);
          zj = zj + segj;
        }
        zi = zi + seg;
      }
      for (int ia = 1; ia <= 3; ++ia)
        for (int ja = 1; ja <= 3; ++ja) {
          Cplx sa{0, 0}, sb{0, 0};
          for (int r = 0; r <= 3; ++r)
            for (int c = 0; c <= 3; ++c) {
              // Neighbouring basis functions overlap by two subsegments. For ia = 2, ja = 3 and r
              // = c = 0 the index is 2 * 8 + 4 = 20: subsegment 3 of element i against subsegment
              // 5 of element j2.
              const Cplx v = psi[(2 * ia - 2 + r) * 8 + 2 * ja - 1 + c - 1];
              sa = ca(sa, cr(v, w[r] * w[c]));
              sb = ca(sb, cr(v, sg[r] * sg[c]));
            }
          Z(3 * (j2 - 1) + ja, 3 * (i - 1) + ia) =
              ca(cm(cr(cr(sa, dlseg[i]), dlseg[j2]), zfa),
                 cm(Cplx{sb.re / 4, sb.im / 4}, zfphi));
        }
    }
  }
  // The fill wrote only the diagonal and what lies below it; the upper half is copied, which makes
  // the matrix exactly symmetric.
  for (int j = 2; j <= n; ++j)
    for (int i = 1; i < j; ++i) Z(i, j) = Z(j, i);
  res.zmat = z;

  // Inversion, row by row.
  std::vector<int> ipiv(n + 1);
  for (int r = 1; r <= n; ++r) ipiv[r] = r;
  for (int kk = 1; kk <= n; ++kk) {
    int p = kk;
    // The comparison is strict, so the first of equally large candidates stays the pivot.
    for (int i = kk; i <= n; ++i)
      if (cabs(Z(i, kk)) - cabs(Z(p, kk)) > 0) p = i;
    std::swap(ipiv[kk], ipiv[p]);
    // Taken by value, since the loop below overwrites this entry while it exchanges the two rows
    // and divides the pivot row.
    const Cplx piv = Z(p, kk);
    for (int j = 1; j <= n; ++j) {
      const Cplx tt = Z(p, j);
      Z(p, j) = Z(kk, j);
      Z(kk, j) = cdiv(tt, piv);
    }
    Z(kk, kk) = cdiv(Cplx{1, 0}, piv);
    for (int i = 1; i <= n; ++i) {
      if (i == kk) continue;
      const Cplx f = Z(i, kk);
      // Cleared before the subtraction, so that column kk ends up holding -f / piv, its part of
      // the inverse built in place.
      Z(i, kk) = Cplx{0, 0};
      for (int j = 1; j <= n; ++j) Z(i, j) = cs(Z(i, j), cm(f, Z(kk, j)));
    }
  }
  // Row exchanges in the matrix become column exchanges in its inverse. Each swap puts column m in
  // its final place, so the loop ends: ipiv = 2, 3, 1 takes two swaps.
  for (int j = 1; j <= n; ++j)
    while (ipiv[j] != j) {
      const int m = ipiv[j];
      for (int i = 1; i <= n; ++i) std::swap(Z(i, j), Z(i, m));
      ipiv[j] = ipiv[m];
      ipiv[m] = m;
    }
  res.zinv = z;

  // Excitation, currents, feeds, powers.
  std::vector<Cplx> vexc(n + 1), cur(n + 1);
  std::vector<int> ifeed(nant + 1);
  for (int m = 1; m <= nant; ++m) {
    // The middle unknown of element 2, the driven one, so an antenna needs at least two elements.
    // With 10 elements, antenna 2 is fed at 5 + 30 = 35.
    ifeed[m] = 2 + 3 + (m - 1) * 3 * nelem;
    vexc[ifeed[m]] = Cplx{1, 0};
  }
  for (int kk = 1; kk <= n; ++kk) {
    Cplx csum{0, 0};
    // Sums down column kk instead of along row kk. The inverse is symmetric in theory, but
    // rounding can make the two differ in the last bits.
    for (int j = 1; j <= n; ++j) csum = ca(csum, cm(Z(j, kk), vexc[j]));
    cur[kk] = csum;
  }
  double pin = 0;
  for (int m = 1; m <= nant; ++m) {
    const int kk = ifeed[m];
    const Cplx zf = cdiv(vexc[kk], cur[kk]);
    res.zre = zf.re;
    res.zim = zf.im;
    pin = pin + cabs(cur[kk]) * cabs(cur[kk]) * zf.re;
  }
  double ploss = 0;
  for (int i = 1; i <= nelt; ++i) {
    const double ac = cabs(cur[3 * (i - 1) + 2]);
    ploss = ploss + std::fabs(rloss[i]) * (ac * ac);
  }
  res.eff = pin / (pin + ploss);
  res.cur.assign(cur.begin() + 1, cur.end());

  // Far field of antenna 1.
  auto row = [&](double cth) {
    // Sums the currents of antenna 1 alone; the rest of the stack acts through the coupling in
    // those currents and through the pattern weights.
    Cplx fsum{0, 0};
    const double akc = k * cth;
    for (int i = 1; i <= nelem; ++i) {
      const double ph = epos[i] * akc;
      const Cplx e{fcos(ph), fsin(ph)};
      for (int kk = 3 * (i - 1) + 1; kk <= 3 * i; ++kk)
        fsum = ca(fsum, cm(cr(cr(cur[kk], dlseg[i]), 8), e));
    }
    return fsum;
  };
  Cplx f = row(1);
  double fnorm = cabs(f) * cabs(f);
  f = row(-1);
  res.bfrat = cabs(f) * cabs(f) / fnorm;
  // The weights come from the shared blocks, not from the antenna passed in, so they must already
  // be set for the same layout and wave number. From here on fnorm is an amplitude, no longer a
  // power.
  fnorm = fsqrt(fnorm * res.eff) * yagi::model::patres.wpat(0);
  const double dth = PI / 280;
  // Starting half a step below zero makes the first angle dth / 2 and the last 279.5 dth, the
  // midpoints of 280 intervals.
  double theta = -dth / 2, psum = 0;
  res.pat.assign(560, 0);
  for (int i = 1; i <= 280; ++i) {
    theta = theta + dth;
    f = row(fcos(theta));
    const double wp = yagi::model::patres.wpat(i);
    f = Cplx{f.re * wp / fnorm, f.im * wp / fnorm};
    // Each angle stores the imaginary part first, then the real part.
    res.pat[2 * i - 2] = f.im;
    res.pat[2 * i - 1] = f.re;
    psum = psum + f.re * f.re + f.im * f.im;
  }
  res.gain = 280 * 1.2209999561309814 / psum / PI;
  return res;
}

// The pattern weights WPAT(0..280) of the layout at the wave number.
inline std::vector<double> weights(const Antenna& an) {
  using yagi::textio::fsqrt;
  using yagi::textio::flog;
  using yagi::textio::fsin;
  using yagi::textio::fcos;
  using yagi::textio::cabs;
  using yagi::textio::cdiv;
  std::vector<double> wp(281);
  const double kd = an.dist * an.wavek;
  const int n2 = 140 + 140;
  const double dth = PI / n2, th0 = -dth / 2;
  double theta = th0;
  for (int i = 1; i <= n2; ++i) {
    theta = theta + dth;
    const double sinth = fsin(theta);
    double sum = 0, phi = th0;
    for (int j = 1; j <= n2; ++j) {
      phi = phi + dth;
      const double cosph = fcos(phi), sinph = fsin(phi);
      const double u = sinth * cosph;
      // Multiplied out again instead of using kd * u, because the other grouping can round
      // differently.
      const double ax = kd * sinth * cosph, ay = kd * sinth * sinph;
      double sumc = 0, sums = 0;
      for (int k = 1; k <= an.nant; ++k) {
        const double ph = ax * an.xant[k - 1] + ay * an.yant[k - 1];
        sumc = sumc + fcos(ph);
        sums = sums + fsin(ph);
      }
      // The pattern of a half-wave dipole along x. Midpoint angles keep |u| below 1, so the root
      // is not zero.
      const double d = fcos(PI * u / 2) / fsqrt(1 - u * u);
      sum = sum + (sumc * sumc + sums * sums) * d * d;
    }
    wp[i] = fsqrt(sum * sinth);
  }
  // Entry 0 is the normalising weight for all copies in phase: two antennas give sqrt(280 * 4),
  // about 33.47.
  wp[0] = fsqrt(static_cast<double>(n2) * an.nant * an.nant);
  return wp;
}

} // namespace perf_ref
