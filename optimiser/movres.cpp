// MOVRES: the merit residuals of the latest analysis and the progress line.
// Rows, in order: the normalised far field (2*NPTS values) times a fixed
// weight, the efficiency shortfall, per feed the reactance and the
// resistance error against ZNOM, the back lobe, and the last element's
// position over the gain. The merit RESNRM is the root sum of squares of
// the values themselves, whatever is stored (values, or their changes
// against RES0).
#include "figures/figures.hpp"
#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::optimiser {

namespace {

// Row i of a column of the residual store, checked in test builds.
inline double& row(double* rvec, int i) {
  YAGI_CHECK_INDEX(i >= 1 && i <= model::MAXRES);
  return rvec[i - 1];
}

} // namespace

void movres(double* rvec, int ipert, int iprint) {
  runend::RoutineScope scope("MOVRES");
  auto& sc = model::scalrs;
  const auto& w = model::weight;
  const auto& pr = model::patres;
  const double pert = ipert;

  double resnrm = 0.0;
  double wpt = runend::fsqrt(40.0 / model::NHALF);
  wpt = wpt * runend::fsqrt(model::layout.nant);

  int nres = 0;
  auto put = [&](double v) {
    ++nres;
    resnrm += v * v;
    row(rvec, nres) = v - pert * pr.res0(nres);
  };

  const int npat = 2 * sc.npts;
  for (int i = 1; i <= npat; ++i) put(wpt * pr.pat(i));
  put((sc.eff - 1.0) * w.effwei);
  for (int m = 1; m <= model::feeds.nfeed; ++m) {
    const int q = model::feeds.ifeed(m);
    const model::Cplx z = runend::cdiv(model::zwork.vexc(q), model::zwork.cur(q));
    sc.zre = z.re;
    sc.zim = z.im;
    put(2.0 * sc.zim * w.zwei);
    put(2.0 * (sc.zre - w.znom) * w.zwei);
  }
  put(runend::fsqrt(sc.bfrat) * w.bkwei);
  put(w.xzwei * model::eltab.epos(sc.nelem) / sc.gain);

  sc.nres = nres;
  sc.resnrm = runend::fsqrt(resnrm);

  const double gdbm = figures::gain_db(sc.gain);
  const double fbdb = figures::fb_db(sc.bfrat);
  if (iprint != 0) {
    static const textio::Layout L_PROGRESS(
        R"((I3, ":", F9.6, " G=", F7.4, "dB", " E=", F6.3, "%", " Z=", 2F7.3, " F/B=", F4.1, "dB", I3, F10.7))");
    textio::write(textio::CH_CONSOLE, L_PROGRESS,
                  {sc.idir, sc.resnrm, gdbm, 100.0 * sc.eff, sc.zre, sc.zim,
                   fbdb, sc.niter, sc.alamb});
  }
}

} // namespace yagi::optimiser
