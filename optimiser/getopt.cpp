// GETOPT: run mode 0, the optimisation of the half lengths and positions of
// antenna 1 by damped least squares on the merit residuals. A machine of
// eight states: start, reset of the search directions to unit vectors, base
// point with a one-sided finite-difference Jacobian, solve of the damped
// normal equations, trial, reject, accept (which rewrites WOQ.YAG), and new
// Jacobian, every second one along the eigenvectors of the undamped normal
// matrix. Runs until one of its stop rules, a message or a fault ends it.
#include <cmath>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "solver/solver.hpp"
#include "textio/fault.hpp"
#include "textio/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::optimiser {

namespace {

// Single-precision constants, used with their widened values.
constexpr double ALAMB0 = 9.999999747378752E-05;   // initial damping 1.0E-4
constexpr double STEP_LEN = 9.999999747378752E-06; // 1.0E-5 m; eigen divisor
constexpr double STEP_POS = 1.9999999494757503E-05; // 2.0E-5 m
constexpr double DAMP_DIV = 10000.0;
constexpr double STEP_HIGH = 0.5;
constexpr double STEP_LOW = 0.20000000298023224;    // 0.2
constexpr double STEP_TINY = 0.0010000000474974513; // 0.001
constexpr double COS_1 = 0.9900000095367432;        // 0.99
constexpr double COS_2 = 0.800000011920929;         // 0.8
constexpr double COS_3 = 0.6000000238418579;        // 0.6
constexpr double DIV_1 = 10.0;
constexpr double DIV_2 = 1.5;
constexpr double DIV_3 = 1.2999999523162842; // 1.3
constexpr double DIV_4 = 1.2000000476837158; // 1.2
constexpr double ALAMB_MIN = 1.000000013351432E-10; // 1.0E-10
constexpr int MAXBAD = 6;  // rejects before a new Jacobian
constexpr int MAXJAC = 4;  // Jacobians without an accepted step
constexpr double SCLT_MIN = 3.0;
constexpr double PERT = 1.0;

static_assert(ALAMB0 == static_cast<double>(1.0E-4f));
static_assert(STEP_LEN == static_cast<double>(1.0E-5f));
static_assert(STEP_POS == static_cast<double>(2.0E-5f));
static_assert(STEP_LOW == static_cast<double>(0.2f));
static_assert(STEP_TINY == static_cast<double>(0.001f));
static_assert(COS_1 == static_cast<double>(0.99f));
static_assert(COS_2 == static_cast<double>(0.8f));
static_assert(COS_3 == static_cast<double>(0.6f));
static_assert(DIV_3 == static_cast<double>(1.3f));
static_assert(DIV_4 == static_cast<double>(1.2f));
static_assert(ALAMB_MIN == static_cast<double>(1.0E-10f));

enum class State { Reset, Base, Solve, Trial, Reject, Accept, NewJacobian };

// Own variables of the run.
double resold = 0.0;
int itlast = 0;
int ngood = 0;
int nbad = 0;
double stepn = 0.0;
double sact = 0.0, spred = 0.0, cosap = 0.0;

} // namespace

void getopt() {
  using namespace textio;
  RoutineScope scope("GETOPT");
  auto& sc = model::scalrs;
  auto& el = model::eltab;
  auto& pr = model::patres;
  auto& ow = optwrk;
  const auto& w = model::weight;

  // State 1, start.
  sc.niter = 0;
  itlast = 0;
  sc.alamb = ALAMB0;
  static const Layout L_HEAD(
      R"((" OPTIMISE FOR ", I2, " ANTENNAS.    DISTANCE=", F8.3, " m"))");
  write(CH_CONSOLE, L_HEAD, {model::layout.nant, model::layout.dist});
  solver::weical();
  static const Layout L_MERIT(
      R"((" EFFWEI=", F6.2, " ZWEI=", F6.4, " BKWEI=", F7.3, " XZWEI=", F7.3, " ZNOM=", F8.3))");
  write(CH_CONSOLE, L_MERIT, {w.effwei, w.zwei, w.bkwei, w.xzwei, w.znom});
  sc.nnpar = 2 * sc.nelem - 1;
  if (sc.nnpar > NPARMX) {
    write_free(CH_CONSOLE, {Item::text(" NNPAR GT NPARMX")});
    stop();
  }
  const int np = sc.nnpar;
  const int nelem = sc.nelem;
  for (int k = 1; k <= nelem; ++k) ow.pdir(k, 0) = STEP_LEN;
  for (int k = nelem + 1; k <= np; ++k) ow.pdir(k, 0) = STEP_POS;

  State state = State::Reset;
  for (;;) {
    switch (state) {
    case State::Reset:
      for (int k = 1; k <= np; ++k) ow.pdir(k, 0) = -ow.pdir(k, 0);
      for (int j = 1; j <= np; ++j) {
        for (int k = 1; k <= np; ++k) ow.pdir(k, j) = (k == j) ? 1.0 : 0.0;
        ow.scal(j) = 1.0;
      }
      state = State::Base;
      break;

    case State::Base: {
      sc.idir = 0;
      ngood = 0;
      nbad = 0;
      solver::yagber();
      movres(pr.res0.at(1), 0, 1);
      const auto& fd = model::feeds;
      for (int m = 1; m <= fd.nfeed; ++m) {
        const int q = fd.ifeed(m);
        const model::Cplx z = cdiv(model::zwork.vexc(q), model::zwork.cur(q));
        sc.zre = z.re;
        sc.zim = z.im;
        write_free(CH_CONSOLE, {Item::text(" IMPEDANS"), Item(z)});
      }
      resold = sc.resnrm;
      sc.niter = sc.niter + 1;
      for (sc.idir = 1; sc.idir <= np; ++sc.idir) {
        parste(sc.idir, PERT);
        solver::yagber();
        movres(pr.dres.col(sc.idir), 1, 1);
        parste(sc.idir, -PERT);
      }
      state = State::Solve;
      break;
    }

    case State::Solve: {
      const int nres = sc.nres;
      for (int j = 1; j <= np; ++j) {
        const double* dj = pr.dres.col(j);
        double s = 0.0;
        for (int i = 1; i <= nres; ++i) s += pr.res0(i) * dj[i - 1];
        ow.atr(j) = s;
      }
      if (ngood + nbad == 0) {
        // First solve since the base point: the normal matrix of the new
        // Jacobian, kept undamped in EVEC for the eigen-solver.
        for (int j = 1; j <= np; ++j) {
          const double* dj = pr.dres.col(j);
          for (int k = j; k <= np; ++k) {
            const double* dk = pr.dres.col(k);
            double t = 0.0;
            for (int i = 0; i < nres; ++i) t += dj[i] * dk[i];
            ow.ata(j, k) = t;
          }
        }
        for (int j = 1; j <= np; ++j)
          for (int k = j + 1; k <= np; ++k) ow.ata(k, j) = ow.ata(j, k);
        for (int j = 1; j <= np; ++j)
          for (int k = 1; k <= np; ++k) ow.evec(k, j) = ow.ata(k, j);
      } else {
        // The Jacobian is unchanged since then, so its normal matrix is the
        // one EVEC holds, bit for bit.
        for (int j = 1; j <= np; ++j)
          for (int k = 1; k <= np; ++k) ow.ata(k, j) = ow.evec(k, j);
      }
      for (int j = 1; j <= np; ++j)
        ow.ata(j, j) = sc.alamb / DAMP_DIV + ow.ata(j, j);
      llsq(np);
      double s = 0.0;
      for (int j = 1; j <= np; ++j) s += ow.xsol(j) * ow.xsol(j);
      stepn = fsqrt(s) / np;
      state = State::Trial;
      break;
    }

    case State::Trial: {
      double* const dact = pr.dres.col(np + 1);  // actual change
      double* const dpred = pr.dres.col(np + 2); // sum of XSOL(j) * column j
      for (int i = 1; i <= nelem; ++i) {
        el.epos0(i) = el.epos(i);
        el.epos(i) = 0.0;
        el.elen0(i) = el.elen(i);
        el.elen(i) = 0.0;
      }
      for (int j = 1; j <= np; ++j) parste(j, -ow.xsol(j));
      for (int i = 1; i <= nelem; ++i) {
        el.epos(i) = el.epos(i) + el.epos0(i);
        el.elen(i) = el.elen(i) + el.elen0(i);
      }
      sc.idir = 0;
      solver::yagber();
      movres(dact, 1, 1);
      const int nres = sc.nres;
      for (int i = 1; i <= nres; ++i) {
        double s = 0.0;
        for (int j = 1; j <= np; ++j) s += ow.xsol(j) * pr.dres(i, j);
        dpred[i - 1] = s;
      }
      double sa = 0.0, sp = 0.0, sx = 0.0;
      for (int i = 0; i < nres; ++i) sa += dact[i] * dact[i];
      for (int i = 0; i < nres; ++i) sp += dpred[i] * dpred[i];
      for (int i = 0; i < nres; ++i) sx += dact[i] * dpred[i];
      sact = sa;
      spred = sp;
      cosap = -sx / fsqrt(sact * spred);
      write_free(CH_CONSOLE, {sact, spred, cosap, stepn});
      state = (resold < sc.resnrm) ? State::Reject : State::Accept;
      break;
    }

    case State::Reject:
      nbad = nbad + 1;
      for (int j = 1; j <= np; ++j) parste(j, ow.xsol(j));
      if (stepn > STEP_HIGH || stepn < STEP_LOW) {
        sc.alamb = (stepn > STEP_HIGH) ? 2.0 * sc.alamb : sc.alamb / 2.0;
        state = (nbad <= MAXBAD) ? State::Solve : State::NewJacobian;
      } else {
        if (sc.niter - itlast > MAXJAC) stop();
        state = State::NewJacobian;
      }
      break;

    case State::Accept:
      resold = sc.resnrm;
      itlast = sc.niter;
      ngood = ngood + 1;
      if (stepn < STEP_TINY) sc.alamb = sc.alamb / DIV_1;
      if (cosap > COS_1) sc.alamb = sc.alamb / DIV_2;
      if (ngood > 3 && cosap > COS_2) sc.alamb = sc.alamb / DIV_3;
      if (ngood > 5 && cosap > COS_3) sc.alamb = sc.alamb / DIV_4;
      if (sc.alamb < ALAMB_MIN) stop();
      movres(pr.res0.at(1), 0, 0);
      woqyag();
      state = State::Solve;
      break;

    case State::NewJacobian:
      if (sc.niter % 2 == 0) {
        state = State::Reset;
        break;
      }
      solve();
      for (int j = 1; j <= np; ++j) {
        double sclt = fsqrt(std::fabs(ow.scal(j)) / STEP_LEN);
        if (sclt < SCLT_MIN) sclt = SCLT_MIN;
        ow.scal(j) = 1.0 / sclt;
      }
      for (int j = 1; j <= np; ++j)
        for (int k = 1; k <= np; ++k) ow.pdir(k, j) = ow.evec(k, j);
      state = State::Base;
      break;
    }
  }
}

} // namespace yagi::optimiser
