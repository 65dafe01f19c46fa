// GETOPT: run mode 0, the optimisation of the half lengths and positions of
// antenna 1 by damped least squares on the merit residuals. A start, then a
// machine of seven states, one function each: reset of the search
// directions to unit vectors, base point with a one-sided finite-difference
// Jacobian, solve of the damped normal equations, trial, reject, accept
// (which rewrites WOQ.YAG), and new Jacobian, every second one along the
// eigenvectors of the undamped normal matrix. Runs until one of its stop
// rules, a message or a fault ends it.
#include <cmath>

#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "optimiser/residual_sums.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::optimiser {

namespace {

using model::Cplx;
using model::eltab;
using model::feeds;
using model::layout;
using model::patres;
using model::scalrs;
using model::weight;
using model::zwork;
// The widened constants of the driver.
using model::DAMPING_DIAGONAL_DIVISOR;
using model::DAMPING_START;
using model::DAMPING_STOP_BELOW;
using model::EIGEN_WEIGHT_LEAST_DIVISOR;
using model::EIGENVALUE_UNIT;
using model::HALF_LENGTH_STEP_M;
using model::JACOBIAN_STEP_MULTIPLE;
using model::LONG_RUN_COSAP;
using model::LONG_RUN_DAMPING_DIV;
using model::ON_COURSE_COSAP;
using model::ON_COURSE_DAMPING_DIV;
using model::POSITION_STEP_M;
using model::SMALL_STEP_BELOW;
using model::SMALL_STEP_DAMPING_DIV;
using model::STEADY_COSAP;
using model::STEADY_DAMPING_DIV;
using model::STEPN_LARGE;
using model::STEPN_SMALL;

// Rejects since the base point before a new Jacobian; Jacobians without an
// accepted step before the stop; accepted steps since the base point after
// which the STEADY_COSAP and the LONG_RUN_COSAP rule apply.
constexpr int MAXBAD = 6;
constexpr int MAXJAC = 4;
constexpr int STEADY_AFTER = 3;
constexpr int LONG_RUN_AFTER = 5;

enum class State { Reset, Base, Solve, Trial, Reject, Accept, NewJacobian };

// The driver's own variables, kept for the whole run.
struct Run {
  double resold = 0.0; // merit of the current base design
  int itlast = 0;      // NITER at the last accepted step, 0 before the first
  int ngood = 0;       // accepted steps since the last base point
  int nbad = 0;        // rejected steps since the last base point
  double stepn = 0.0;  // step measure of the current solve
  double sact = 0.0;   // squared norm of the actual change of the trial
  double spred = 0.0;  // squared norm of the predicted change
  double cosap = 0.0;  // cosine between the two
};
Run run;

// The start: heading, pattern weights, merit values, the parameter count
// and the base steps.
void start() {
  using namespace textio;
  scalrs.niter = 0;
  run.itlast = 0;
  scalrs.alamb = DAMPING_START;
  static const Layout L_HEAD(
      R"((" OPTIMISE FOR ", I2, " ANTENNAS.    DISTANCE=", F8.3, " m"))");
  write(CH_CONSOLE, L_HEAD, {layout.nant, layout.dist});
  solver::weical();
  static const Layout L_MERIT(
      R"((" EFFWEI=", F6.2, " ZWEI=", F6.4, " BKWEI=", F7.3, " XZWEI=", F7.3, " ZNOM=", F8.3))");
  write(CH_CONSOLE, L_MERIT,
        {weight.effwei, weight.zwei, weight.bkwei, weight.xzwei, weight.znom});
  scalrs.nnpar = 2 * scalrs.nelem - 1;
  if (scalrs.nnpar > NPARMX) {
    write_free(CH_CONSOLE, {Item::text(" NNPAR GT NPARMX")});
    runend::stop();
  }
  const int np = scalrs.nnpar;
  const int nelem = scalrs.nelem;
  for (int k = 1; k <= nelem; ++k) optwrk.pdir(k, 0) = HALF_LENGTH_STEP_M;
  for (int k = nelem + 1; k <= np; ++k) optwrk.pdir(k, 0) = POSITION_STEP_M;
}

// Reset: the base steps flipped, unit directions of weight 1.
State reset() {
  auto& ow = optwrk;
  const int np = scalrs.nnpar;
  for (int k = 1; k <= np; ++k) ow.pdir(k, 0) = -ow.pdir(k, 0);
  for (int j = 1; j <= np; ++j) {
    for (int k = 1; k <= np; ++k) ow.pdir(k, j) = (k == j) ? 1.0 : 0.0;
    ow.scal(j) = 1.0;
  }
  return State::Base;
}

// Base: analysis of the current design, its residuals and feed
// impedances, then one analysis per direction for the Jacobian.
State base_point() {
  using namespace textio;
  auto& sc = scalrs;
  const int np = sc.nnpar;
  sc.idir = 0;
  run.ngood = 0;
  run.nbad = 0;
  solver::yagber();
  movres(patres.res0.at(1), 0, 1);
  for (int m = 1; m <= feeds.nfeed; ++m) {
    const int q = feeds.ifeed(m);
    const Cplx z = runend::cdiv(zwork.vexc(q), zwork.cur(q));
    sc.zre = z.re;
    sc.zim = z.im;
    write_free(CH_CONSOLE, {Item::text(" IMPEDANS"), Item(z)});
  }
  run.resold = sc.resnrm;
  sc.niter = sc.niter + 1;
  for (sc.idir = 1; sc.idir <= np; ++sc.idir) {
    parste(sc.idir, JACOBIAN_STEP_MULTIPLE);
    solver::yagber();
    movres(patres.dres.col(sc.idir), 1, 1);
    parste(sc.idir, -JACOBIAN_STEP_MULTIPLE);
  }
  return State::Solve;
}

// Rows per column of the residual store.
constexpr int LD_DRES = decltype(model::Patres::dres)::rows;

// The undamped normal matrix of the Jacobian in DRES, upper triangle summed
// and mirrored, into ATA and EVEC.
void form_normal_matrix(int np, int nres) {
  auto& ow = optwrk;
  for (int j = 1; j <= np; ++j) {
    double row[NPARMX]; // ATA(j, j..np)
    dot_columns(patres.dres.col(j), patres.dres.col(j), LD_DRES, np - j + 1,
                nres, row);
    for (int k = j; k <= np; ++k) ow.ata(j, k) = row[k - j];
  }
  for (int j = 1; j <= np; ++j)
    for (int k = j + 1; k <= np; ++k) ow.ata(k, j) = ow.ata(j, k);
  for (int j = 1; j <= np; ++j)
    for (int k = 1; k <= np; ++k) ow.evec(k, j) = ow.ata(k, j);
}

// Solve: the damped normal equations solved for XSOL, and the step
// measure.
State solve_step() {
  auto& ow = optwrk;
  const int np = scalrs.nnpar;
  const int nres = scalrs.nres;
  dot_columns(patres.res0.at(1), patres.dres.col(1), LD_DRES, np, nres,
              ow.atr.at(1));
  if (run.ngood + run.nbad == 0) {
    // First solve since the base point: the normal matrix of the new
    // Jacobian, kept undamped in EVEC for the eigen-solver.
    form_normal_matrix(np, nres);
  } else {
    // The Jacobian is unchanged since then, so its normal matrix is the
    // one EVEC holds, bit for bit.
    for (int j = 1; j <= np; ++j)
      for (int k = 1; k <= np; ++k) ow.ata(k, j) = ow.evec(k, j);
  }
  for (int j = 1; j <= np; ++j)
    ow.ata(j, j) = scalrs.alamb / DAMPING_DIAGONAL_DIVISOR + ow.ata(j, j);
  llsq(np);
  double s = 0.0;
  for (int j = 1; j <= np; ++j) s += ow.xsol(j) * ow.xsol(j);
  run.stepn = runend::fsqrt(s) / np;
  return State::Trial;
}

// Trial: the design moved by -XSOL along the directions and analysed;
// the actual and the predicted change of the residuals and their
// statistics.
State trial() {
  auto& el = eltab;
  const int np = scalrs.nnpar;
  const int nelem = scalrs.nelem;
  double* const dact = patres.dres.col(np + 1);  // actual change
  double* const dpred = patres.dres.col(np + 2); // sum of XSOL(j) * column j
  for (int i = 1; i <= nelem; ++i) {
    el.epos0(i) = el.epos(i);
    el.epos(i) = 0.0;
    el.elen0(i) = el.elen(i);
    el.elen(i) = 0.0;
  }
  for (int j = 1; j <= np; ++j) parste(j, -optwrk.xsol(j));
  for (int i = 1; i <= nelem; ++i) {
    el.epos(i) = el.epos(i) + el.epos0(i);
    el.elen(i) = el.elen(i) + el.elen0(i);
  }
  scalrs.idir = 0;
  solver::yagber();
  movres(dact, 1, 1);
  const int nres = scalrs.nres;
  combine_columns(optwrk.xsol.at(1), patres.dres.col(1), LD_DRES, np, nres,
                  dpred);
  double sa = 0.0, sp = 0.0, sx = 0.0;
  for (int i = 0; i < nres; ++i) {
    sa += dact[i] * dact[i];
    sp += dpred[i] * dpred[i];
    sx += dact[i] * dpred[i];
  }
  run.sact = sa;
  run.spred = sp;
  run.cosap = -sx / runend::fsqrt(run.sact * run.spred);
  textio::write_free(textio::CH_CONSOLE,
                     {run.sact, run.spred, run.cosap, run.stepn});
  return (run.resold < scalrs.resnrm) ? State::Reject : State::Accept;
}

// Reject: the trial taken back by the opposite moves; the damping follows
// the step measure.
State reject() {
  auto& sc = scalrs;
  const int np = sc.nnpar;
  run.nbad = run.nbad + 1;
  for (int j = 1; j <= np; ++j) parste(j, optwrk.xsol(j));
  if (run.stepn > STEPN_LARGE || run.stepn < STEPN_SMALL) {
    sc.alamb = (run.stepn > STEPN_LARGE) ? 2.0 * sc.alamb : sc.alamb / 2.0;
    return (run.nbad <= MAXBAD) ? State::Solve : State::NewJacobian;
  }
  if (sc.niter - run.itlast > MAXJAC) runend::stop();
  return State::NewJacobian;
}

// Accept: the trial becomes the new base; the damping is lowered by every
// rule that holds, and WOQ.YAG rewritten unless the damping ends the run.
State accept() {
  auto& sc = scalrs;
  run.resold = sc.resnrm;
  run.itlast = sc.niter;
  run.ngood = run.ngood + 1;
  if (run.stepn < SMALL_STEP_BELOW)
    sc.alamb = sc.alamb / SMALL_STEP_DAMPING_DIV;
  if (run.cosap > ON_COURSE_COSAP) sc.alamb = sc.alamb / ON_COURSE_DAMPING_DIV;
  if (run.ngood > STEADY_AFTER && run.cosap > STEADY_COSAP)
    sc.alamb = sc.alamb / STEADY_DAMPING_DIV;
  if (run.ngood > LONG_RUN_AFTER && run.cosap > LONG_RUN_COSAP)
    sc.alamb = sc.alamb / LONG_RUN_DAMPING_DIV;
  if (sc.alamb < DAMPING_STOP_BELOW) runend::stop();
  movres(patres.res0.at(1), 0, 0);
  woqyag();
  return State::Solve;
}

// NewJacobian: after a unit-direction Jacobian (odd NITER) the directions
// turn to the eigenvectors of its normal matrix, each weighted by its
// eigenvalue; after an eigen-direction Jacobian they are reset.
State new_jacobian() {
  auto& ow = optwrk;
  const int np = scalrs.nnpar;
  if (scalrs.niter % 2 == 0) return State::Reset;
  solve();
  for (int j = 1; j <= np; ++j) {
    double sclt = runend::fsqrt(std::fabs(ow.scal(j)) / EIGENVALUE_UNIT);
    if (sclt < EIGEN_WEIGHT_LEAST_DIVISOR) sclt = EIGEN_WEIGHT_LEAST_DIVISOR;
    ow.scal(j) = 1.0 / sclt;
  }
  for (int j = 1; j <= np; ++j)
    for (int k = 1; k <= np; ++k) ow.pdir(k, j) = ow.evec(k, j);
  return State::Base;
}

} // namespace

void getopt() {
  runend::RoutineScope scope("GETOPT");
  start();
  State state = State::Reset;
  for (;;) {
    switch (state) {
    case State::Reset: state = reset(); break;
    case State::Base: state = base_point(); break;
    case State::Solve: state = solve_step(); break;
    case State::Trial: state = trial(); break;
    case State::Reject: state = reject(); break;
    case State::Accept: state = accept(); break;
    case State::NewJacobian: state = new_jacobian(); break;
    }
  }
}

} // namespace yagi::optimiser
