// Reference optimiser: Householder least squares with column pivoting, the
// Householder tridiagonalisation with QL iteration and a selection sort,
// the merit residuals, the parameter moves and the eight-state driver,
// each written out step by step in the same order of operations as the
// program, so that the two agree bit for bit.
// GCC 12's loop vectoriser miscompiles some sums of the form
// s = s + p[2i]*p[2i] + p[2i-1]*p[2i-1] (it adds the odd terms twice); the
// reference is evaluated as plain scalar code in source order instead.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-loop-vectorize")
#endif

#include "ref_optim.hpp"

#include <cmath>
#include <utility>

#include "model/limits.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace xcheck {

using yagi::runend::cdiv;
using yagi::textio::CH_CONSOLE;
using yagi::runend::flog;
using yagi::runend::fsqrt;
using yagi::textio::Item;
using yagi::textio::Layout;

// Column-pivoted Householder QR: a ends up holding the reflector vectors on and below the diagonal
// and the factor's rows above it, b is overwritten by the reflected right side, and d(n+1..2n)
// takes the factor's diagonal. Callers that need the matrix afterwards must copy it first, as the
// driver does into evec.
bool least_squares(Work& w, int n) {
  double big = 0;
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    w.p(i) = i;
    double s = 0;
    for (int j = 1; j <= n; ++j) s = s + w.a(j, i) * w.a(j, i);
    w.d(i) = s;
    // The strict comparison lets the first of several equally long columns win the pivot.
    if (w.d(i) - big > 0) {
      big = w.d(i);
      k = i;
    }
  }
  if (!(big > 0)) {
    static const Layout L(R"(("  MATRIX IS ZERO"))");
    yagi::textio::write(CH_CONSOLE, L, {});
    return false;
  }
  double sigma = fsqrt(big);
  for (int i = 1; i <= n; ++i) {
    if (k != i) {
      std::swap(w.d(i), w.d(k));
      // Rows above i stay unswapped, so each finished row keeps the column order of its own step.
      // The back substitution relies on this and undoes the exchanges one by one.
      for (int j = i; j <= n; ++j) std::swap(w.a(j, i), w.a(j, k));
    }
    // The first step takes sigma from the norm just computed; later steps sum the column afresh,
    // because the running values in d are updated by subtraction and lose digits.
    if (i > 1) {
      double s = 0;
      for (int j = i; j <= n; ++j) s = s + w.a(j, i) * w.a(j, i);
      sigma = fsqrt(s);
    }
    // Sigma takes the sign of the diagonal element so that t adds two magnitudes and cannot
    // cancel. For a column (3, 4): sigma = 5, t = 8, beta = 1/40, and the reflection turns the
    // column into (-5, 0).
    if (w.a(i, i) < 0) sigma = -sigma;
    w.p(i) = k;
    const double t = w.a(i, i) + sigma;
    w.a(i, i) = t;
    const double beta = 1 / (t * sigma);
    // a(i, i) now holds the head of the reflector, so the factor's diagonal element, -sigma, has
    // to live in the upper half of d.
    w.d(n + i) = -sigma;
    if (i < n) {
      big = 0;
      k = i + 1;
      for (int m = i + 1; m <= n; ++m) {
        double s = 0;
        for (int j = i; j <= n; ++j) s = s + w.a(j, i) * w.a(j, m);
        s = beta * s;
        for (int j = i; j <= n; ++j) w.a(j, m) = w.a(j, m) - s * w.a(j, i);
        // Row i is finished for column m; taking its square off leaves d(m) as the squared length
        // of rows i+1..n, on which the next pivot is chosen.
        w.d(m) = w.d(m) - w.a(i, m) * w.a(i, m);
        if (w.d(m) - big > 0) {
          big = w.d(m);
          k = m;
        }
      }
    }
    double s = 0;
    for (int j = i; j <= n; ++j) s = s + w.a(j, i) * w.b(j);
    s = beta * s;
    for (int j = i; j <= n; ++j) w.b(j) = w.b(j) - s * w.a(j, i);
  }
  // Multiplying by the reciprocal rounds differently from a plain division, so keep this form
  // where the bits must agree.
  w.x(n) = w.b(n) * (1 / w.d(2 * n));
  for (int i = n - 1; i >= 1; --i) {
    double s = w.b(i);
    for (int j = i + 1; j <= n; ++j) s = s - w.a(i, j) * w.x(j);
    // Undoes the exchange of step i: the value parked at the pivot position moves to i before the
    // new unknown takes its place. The reverse order would lose the parked value; with p(i) = i
    // the first assignment changes nothing.
    w.x(i) = w.x(w.p(i));
    w.x(w.p(i)) = s * (1 / w.d(n + i));
  }
  return true;
}

// Reads the lower triangle of z and its diagonal; what stands above is overwritten. sc and e serve
// first as scratch for the reduction, then as diagonal and off-diagonal of the tridiagonal matrix.
bool eigen(Work& w, int n) {
  const double tol = 1.0E-55;
  const double eps = 9.499999528359004E-13;
  auto z = [&](int i, int j) -> double& { return w.z(i, j); };
  auto d = [&](int i) -> double& { return w.sc(i); };
  auto e = [&](int i) -> double& { return w.e(i); };

  // Householder reduction to tridiagonal form.
  for (int i = n; i >= 2; --i) {
    int l = i - 2;
    double f = z(i, i - 1);
    double g = 0;
    for (int k = 1; k <= l; ++k) g = g + z(i, k) * z(i, k);
    double h;
    // With nothing noticeable left of the subdiagonal, row i needs no reflection; h = 0 records
    // that for the accumulation. This is always the case for i = 2, where the sum is empty.
    if (g < tol) {
      e(i) = f;
      h = 0;
    } else {
      l = i - 1;
      h = g + f * f;
      g = fsqrt(h);
      if (f >= 0) g = -g;
      e(i) = g;
      // h becomes half the squared length of the reflector. For row elements (3, 4) left of the
      // diagonal: h = 25, g = -5, then h = 45, and the reflector (3, 9) has squared length 90.
      h = h - f * g;
      z(i, i - 1) = f - g;
      f = 0;
      for (int j = 1; j <= l; ++j) {
        // Row i keeps the reflector and column i its copy divided by h; the accumulation needs
        // both.
        z(j, i) = z(i, j) / h;
        g = 0;
        for (int k = 1; k <= j; ++k) g = g + z(i, k) * z(j, k);
        // Elements beyond the diagonal are read from their mirror places, since just the lower
        // triangle is valid here.
        for (int k = j + 1; k <= l; ++k) g = g + z(i, k) * z(k, j);
        e(j) = g / h;
        f = f + g * z(j, i);
      }
      const double hh = f / h / 2;
      for (int j = 1; j <= l; ++j) {
        f = z(i, j);
        g = e(j) - hh * f;
        e(j) = g;
        // Uses e(1..j), already corrected in this loop, so e(j) must be stored before row j is
        // updated.
        for (int k = 1; k <= j; ++k) z(j, k) = z(j, k) - f * e(k) - g * z(i, k);
      }
    }
    d(i) = h;
  }
  d(1) = 0;
  e(1) = 0;

  // Accumulation of the transformations.
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (std::fabs(d(i)) >= tol && l >= 1) {
      for (int j = 1; j <= l; ++j) {
        double g = 0;
        for (int k = 1; k <= l; ++k) g = g + z(i, k) * z(k, j);
        for (int k = 1; k <= l; ++k) z(k, j) = z(k, j) - g * z(k, i);
      }
    }
    // d(i) has served as the reflection marker and can now take the diagonal element. Row and
    // column i are then set to those of the unit matrix, ready for the next, larger reflector.
    d(i) = z(i, i);
    z(i, i) = 1;
    for (int j = 1; j <= l; ++j) {
      z(i, j) = 0;
      z(j, i) = 0;
    }
  }

  // QL iteration with explicit shifts.
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  // The zero is the sentinel that ends the search for a negligible e(m) at n at the latest.
  e(n) = 0;
  double b = 0, f = 0;
  for (int l = 1; l <= n; ++l) {
    int j = 0;
    double h = eps * (std::fabs(d(l)) + std::fabs(e(l)));
    // The threshold b never shrinks, so it follows the largest row size met so far.
    if (h > b) b = h;
    int m = l;
    while (!(std::fabs(e(m)) <= b)) ++m;
    if (m > l) {
      for (;;) {
        if (j >= 30) {
          static const Layout L(R"((" ERROR: DIAGONALIZATION FAILED"))");
          yagi::textio::write(CH_CONSOLE, L, {});
          return false;
        }
        j = j + 1;
        // e(l) exceeds b here, so it is not zero. Adding r with the sign of p avoids cancellation
        // and picks the eigenvalue of the leading 2 x 2 block nearer d(l). For diagonal 2, 2 and
        // coupling 1: p = 1, shift h = 1, and the values finally come out as 1 and 3, up to
        // rounding.
        double p = (d(l + 1) - d(l)) / e(l) / 2;
        double r = fsqrt(p * p + 1);
        if (p < 0) {
          p = p - r;
        } else {
          p = p + r;
        }
        h = d(l) - e(l) / p;
        for (int i = l; i <= n; ++i) d(i) = d(i) - h;
        // f sums the shifts taken off the diagonal; each eigenvalue gets the total back once it
        // has converged.
        f = f + h;
        p = d(m);
        double c = 1, s = 0;
        for (int i = m - 1; i >= l; --i) {
          const double g = c * e(i);
          h = c * p;
          // Divides by the larger of the two so that the ratio stays at most 1 in size. e(i + 1)
          // needs the sine of the previous rotation, hence it is set before s changes.
          if (std::fabs(p) < std::fabs(e(i))) {
            c = p / e(i);
            r = fsqrt(c * c + 1);
            e(i + 1) = s * e(i) * r;
            s = 1 / r;
            c = c / r;
          } else {
            c = e(i) / p;
            r = fsqrt(c * c + 1);
            e(i + 1) = s * p * r;
            s = c / r;
            c = 1 / r;
          }
          p = c * d(i) - s * g;
          d(i + 1) = h + s * (c * g + s * d(i));
          // A rotation with a negligible sine leaves the vectors alone, though d and e have
          // already been updated with it.
          if (std::fabs(s) >= eps) {
            for (int k = 1; k <= n; ++k) {
              h = z(k, i + 1);
              z(k, i + 1) = s * z(k, i) + c * h;
              z(k, i) = c * z(k, i) - s * h;
            }
          }
        }
        e(l) = s * p;
        d(l) = c * p;
        if (!(std::fabs(e(l)) > b)) break;
      }
    }
    d(l) = d(l) + f;
  }

  // Selection sort into ascending order.
  if (n > 1) {
    for (int i = 1; i <= n - 1; ++i) {
      int k = i;
      double p = d(i);
      for (int j = i + 1; j <= n; ++j) {
        // Strictly less, so tied eigenvalues keep their order and cause no exchange.
        if (d(j) < p) {
          k = j;
          p = d(j);
        }
      }
      if (k != i) {
        d(k) = d(i);
        d(i) = p;
        for (int r = 1; r <= n; ++r) std::swap(z(r, i), z(r, k));
      }
    }
  }
  return true;
}

// Row order: pattern, efficiency, reactance and resistance per feed, back-to-front ratio, length
// over gain. With npts = 280 and one feed these are rows 1-560, 561, 562-563, 564 and 565.
ResidualOut residuals(const Design& d, const Analysis& a, const Merit& w,
                      const std::vector<double>& res0, int ipert,
                      std::vector<double>& rvec) {
  ResidualOut o;
  double resnrm = 0;
  const double wpt = fsqrt(40.0 / yagi::model::NHALF) * fsqrt(d.nant);
  auto put = [&](int i, double v) {
    // The norm sums the values before res0 is subtracted, so it is the same for ipert 0 and 1.
    // Each row reads res0[i] before writing rvec[i], which lets the driver pass one vector as
    // both.
    resnrm = resnrm + v * v;
    rvec[i] = v - ipert * res0[i];
  };
  for (int i = 1; i <= 2 * a.npts; ++i) put(i, wpt * a.pat[i]);
  int nres = 2 * a.npts + 1;
  put(nres, (a.eff - 1) * w.effwei);
  for (int m = 1; m <= a.nfeed; ++m) {
    const Cplx z = cdiv(a.vexc[a.ifeed[m]], a.cur[a.ifeed[m]]);
    // Overwritten for each feed, so the result reports the impedance of the last one.
    o.zre = z.re;
    o.zim = z.im;
    nres = nres + 1;
    put(nres, 2 * o.zim * w.zwei);
    nres = nres + 1;
    put(nres, 2 * (o.zre - w.znom) * w.zwei);
  }
  nres = nres + 1;
  put(nres, fsqrt(a.bfrat) * w.bkwei);
  nres = nres + 1;
  put(nres, w.xzwei * d.epos[d.nelem] / a.gain);
  o.nres = nres;
  o.resnrm = fsqrt(resnrm);
  o.gdbm = 10 * flog(a.gain) / flog(10.0);
  // The ratio is back over front, hence the minus sign: 0.01 gives 20 dB.
  o.fbdb = 10 * flog(a.bfrat) / (-flog(10.0));
  return o;
}

// Parameters run through the lengths first, then the positions from element 2 on: 6 elements give
// k = 1..6 and 7..11. Column 0 of dir holds the step sizes. The bracketing fixes the rounding.
void move(Design& d, Work& w, int jdir, double amul) {
  int k = 0;
  for (int i = 1; i <= d.nelem; ++i) {
    k = k + 1;
    d.elen[i] = d.elen[i] + ((amul * w.dir(k, 0)) * w.dir(k, jdir)) * w.sc(jdir);
  }
  for (int i = 2; i <= d.nelem; ++i) {
    k = k + 1;
    d.epos[i] = d.epos[i] + ((amul * w.dir(k, 0)) * w.dir(k, jdir)) * w.sc(jdir);
  }
}

namespace {
struct LimitReached {};
} // namespace

void Driver::analysis() {
  // Tested before counting, so exactly max_analyses analyses complete; the exception ends run()
  // from whatever state it is in.
  if (analyses >= max_analyses_) throw LimitReached{};
  ++analyses;
  analyse(d, wpat, an);
}

// Reports last and an, so the analysis and its residuals must come first.
void Driver::progress() {
  static const Layout L(R"((I3, ":", F9.6, " G=", F7.4, "dB", " E=", F6.3, "%", " Z=", 2F7.3, " F/B=", F4.1, "dB", I3, F10.7))");
  merits.push_back(last.resnrm);
  yagi::textio::write(CH_CONSOLE, L,
                      {idir, last.resnrm, last.gdbm, 100 * an.eff, last.zre,
                       last.zim, last.fbdb, niter, alamb});
}

void Driver::echo() {
  static const Layout L(R"((8F9.3))");
  std::vector<double> v(d.nelem);
  for (int i = 1; i <= d.nelem; ++i) v[i - 1] = 1000 * d.elen[i];
  yagi::textio::write(CH_CONSOLE, L, {Item::reals(v.data(), d.nelem)});
  for (int i = 1; i <= d.nelem; ++i) v[i - 1] = 1000 * d.epos[i];
  yagi::textio::write(CH_CONSOLE, L, {Item::reals(v.data(), d.nelem)});
}

// Base point and Jacobian (3), solve (4) and trial (5) lead to reject (6) or accept (7); both may
// return to 4 with the old Jacobian, and a reject may go through 8 to a new one.
Driver::End Driver::run(int max_analyses) {
  max_analyses_ = max_analyses;
  // Index 0 stays unused; the trial needs rows nnpar+1 and nnpar+2, so 39 parameters reach row 41.
  dres.assign(42, std::vector<double>(611, 0.0));
  try {
    // State 1: start.
    niter = 0;
    itlast = 0;
    alamb = 9.999999747378752E-05;
    static const Layout HEAD(R"((" OPTIMISE FOR ", I2, " ANTENNAS.    DISTANCE=", F8.3, " m"))");
    yagi::textio::write(CH_CONSOLE, HEAD, {d.nant, d.dist});
    wpat = weights(d);
    static const Layout MERIT(R"((" EFFWEI=", F6.2, " ZWEI=", F6.4, " BKWEI=", F7.3, " XZWEI=", F7.3, " ZNOM=", F8.3))");
    yagi::textio::write(CH_CONSOLE, MERIT,
                        {w.effwei, w.zwei, w.bkwei, w.xzwei, w.znom});
    nnpar = 2 * d.nelem - 1;
    if (nnpar > LD) {
      yagi::textio::write_free(CH_CONSOLE, {Item::text(" NNPAR GT NPARMX")});
      return End::TooManyParameters;
    }
    for (int k = 1; k <= nnpar; ++k)
      wk.dir(k, 0) = k <= d.nelem ? 9.999999747378752E-06 : 1.9999999494757503E-05;
    epos0.assign(d.nelem + 1, 0);
    elen0.assign(d.nelem + 1, 0);

    int state = 2;
    for (;;) {
      switch (state) {
      case 2: // reset
        // Each reset turns the steps to the other side, the first one included, so the first
        // Jacobian is taken with negative steps.
        for (int k = 1; k <= nnpar; ++k) wk.dir(k, 0) = -wk.dir(k, 0);
        for (int j = 1; j <= nnpar; ++j) {
          for (int k = 1; k <= nnpar; ++k) wk.dir(k, j) = k == j ? 1 : 0;
          wk.sc(j) = 1;
        }
        state = 3;
        break;
      case 3: // base point and Jacobian
        idir = 0;
        ngood = 0;
        nbad = 0;
        analysis();
        last = residuals(d, an, w, res0, 0, res0);
        progress();
        for (int m = 1; m <= an.nfeed; ++m) {
          const Cplx z = cdiv(an.vexc[an.ifeed[m]], an.cur[an.ifeed[m]]);
          yagi::textio::write_free(CH_CONSOLE, {Item::text(" IMPEDANS"), Item(z)});
        }
        resold = last.resnrm;
        niter = niter + 1;
        // One-sided differences: step out, analyse, store the change against res0, step back.
        // Stepping back by subtraction can leave a last-bit difference in the design, which is
        // carried on.
        for (idir = 1; idir <= nnpar; ++idir) {
          move(d, wk, idir, 1.0);
          analysis();
          last = residuals(d, an, w, res0, 1, dres[idir]);
          progress();
          move(d, wk, idir, -1.0);
        }
        state = 4;
        break;
      case 4: { // solve
        const int nres = last.nres;
        for (int j = 1; j <= nnpar; ++j) {
          double s = 0;
          for (int i = 1; i <= nres; ++i) s = s + res0[i] * dres[j][i];
          wk.b(j) = s;
          for (int k = j; k <= nnpar; ++k) {
            double t = 0;
            for (int i = 1; i <= nres; ++i) t = t + dres[j][i] * dres[k][i];
            wk.a(j, k) = t;
          }
        }
        for (int j = 1; j <= nnpar; ++j)
          for (int k = j + 1; k <= nnpar; ++k) wk.a(k, j) = wk.a(j, k);
        // Saved once per Jacobian and before the damping is added, because state 8 needs the
        // undamped matrix and least_squares destroys a.
        if (ngood + nbad == 0) {
          for (int j = 1; j <= nnpar; ++j)
            for (int k = 1; k <= nnpar; ++k) wk.z(k, j) = wk.a(k, j);
        }
        for (int j = 1; j <= nnpar; ++j) wk.a(j, j) = alamb / 10000 + wk.a(j, j);
        least_squares(wk, nnpar);
        double s = 0;
        for (int j = 1; j <= nnpar; ++j) s = s + wk.x(j) * wk.x(j);
        stepn = fsqrt(s) / nnpar;
        state = 5;
        break;
      }
      case 5: { // trial
        // The moves are summed from zero and the base is added once at the end, so small steps are
        // not rounded against the large coordinates one at a time.
        for (int i = 1; i <= d.nelem; ++i) {
          epos0[i] = d.epos[i];
          d.epos[i] = 0;
          elen0[i] = d.elen[i];
          d.elen[i] = 0;
        }
        for (int j = 1; j <= nnpar; ++j) move(d, wk, j, -wk.x(j));
        for (int i = 1; i <= d.nelem; ++i) {
          d.epos[i] = d.epos[i] + epos0[i];
          d.elen[i] = d.elen[i] + elen0[i];
        }
        idir = 0;
        analysis();
        last = residuals(d, an, w, res0, 1, dres[nnpar + 1]);
        progress();
        const int nres = last.nres;
        for (int i = 1; i <= nres; ++i) {
          double t = 0;
          for (int j = 1; j <= nnpar; ++j) t = t + wk.x(j) * dres[j][i];
          dres[nnpar + 2][i] = t;
        }
        double sa = 0, sp = 0, sx = 0;
        for (int i = 1; i <= nres; ++i) sa = sa + dres[nnpar + 1][i] * dres[nnpar + 1][i];
        for (int i = 1; i <= nres; ++i) sp = sp + dres[nnpar + 2][i] * dres[nnpar + 2][i];
        for (int i = 1; i <= nres; ++i) sx = sx + dres[nnpar + 1][i] * dres[nnpar + 2][i];
        sact = sa;
        spred = sp;
        // The prediction is formed with +x while the design moved by -x; the minus sign makes 1
        // mean that the residuals changed in the predicted direction.
        cosap = -sx / fsqrt(sact * spred);
        yagi::textio::write_free(CH_CONSOLE, {sact, spred, cosap, stepn});
        state = resold < last.resnrm ? 6 : 7;
        break;
      }
      case 6: // reject
        nbad = nbad + 1;
        ++rejects;
        for (int j = 1; j <= nnpar; ++j) move(d, wk, j, wk.x(j));
        // A long step is retried with more damping, a short one with less, on the same Jacobian
        // until the seventh reject. Lengths in between ask for a new Jacobian, or stop when the
        // last acceptance lies more than four Jacobians back.
        if (stepn > 0.5) {
          alamb = 2 * alamb;
          state = nbad <= 6 ? 4 : 8;
        } else if (stepn < 0.20000000298023224) {
          alamb = alamb / 2;
          state = nbad <= 6 ? 4 : 8;
        } else {
          if (niter - itlast > 4) {
            stop_rule = 1;
            return End::Stop;
          }
          state = 8;
        }
        break;
      case 7: // accept
        resold = last.resnrm;
        itlast = niter;
        ngood = ngood + 1;
        ++accepts;
        // The reductions compound: with ngood = 6, cosap = 0.995 and an ordinary step, alamb is
        // divided by 1.5, 1.3 and 1.2, about 2.34 in all.
        if (stepn < 0.0010000000474974513) alamb = alamb / 10;
        if (cosap > 0.9900000095367432) alamb = alamb / 1.5;
        if (ngood > 3 && cosap > 0.800000011920929) alamb = alamb / 1.2999999523162842;
        if (ngood > 5 && cosap > 0.6000000238418579) alamb = alamb / 1.2000000476837158;
        if (alamb < 1.000000013351432E-10) {
          stop_rule = 2;
          return End::Stop;
        }
        // The trial's analysis still belongs to the accepted design, so the new base residuals
        // need no further one.
        last = residuals(d, an, w, res0, 0, res0);
        echo();
        state = 4;
        break;
      case 8: // new Jacobian
        // Odd rounds take eigenvectors, even ones go back to the axes. The matrix given to eigen
        // was therefore built on unit directions, which is why its vectors can be copied straight
        // into dir.
        if (niter % 2 == 0) {
          state = 2;
          break;
        }
        ++eigensolves;
        if (!eigen(wk, nnpar)) return End::DiagonalisationFailed;
        for (int j = 1; j <= nnpar; ++j) {
          // Directions with large eigenvalues get short steps: 0.001 gives sclt = 10 and a scale
          // of 0.1. The floor of 3 caps the scale at 1/3.
          double sclt = fsqrt(std::fabs(wk.sc(j)) / 9.999999747378752E-06);
          if (sclt < 3) sclt = 3;
          wk.sc(j) = 1 / sclt;
        }
        for (int j = 1; j <= nnpar; ++j)
          for (int k = 1; k <= nnpar; ++k) wk.dir(k, j) = wk.z(k, j);
        state = 3;
        break;
      }
    }
  } catch (const LimitReached&) {
    return End::Limit;
  }
}

} // namespace xcheck
