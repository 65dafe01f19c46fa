// A second, plain implementation of the optimiser's numerics: the
// least-squares solver, the symmetric eigen-solver, the merit residuals,
// the parameter moves and the driver's state machine, on storage of its own.
#pragma once

#include <string>
#include <vector>

#include "ref_solver.hpp"

namespace xcheck {

constexpr int LD = 39; // leading dimension of every optimiser matrix

// The optimiser's matrices and vectors, 1-based accessors, 39 rows each.
struct Work {
  std::vector<double> ata = std::vector<double>(LD * LD);
  std::vector<double> atr = std::vector<double>(LD);
  std::vector<double> xsol = std::vector<double>(LD);
  std::vector<double> qrwork = std::vector<double>(2 * LD);
  std::vector<int> kpiv = std::vector<int>(LD);
  std::vector<double> pdir = std::vector<double>(LD * (LD + 1)); // cols 0..39
  std::vector<double> evec = std::vector<double>(LD * LD);
  std::vector<double> esub = std::vector<double>(LD);
  std::vector<double> scal = std::vector<double>(LD);

  double& a(int i, int j) { return ata[(j - 1) * LD + (i - 1)]; }
  double& b(int i) { return atr[i - 1]; }
  double& x(int i) { return xsol[i - 1]; }
  double& d(int i) { return qrwork[i - 1]; }
  int& p(int i) { return kpiv[i - 1]; }
  double& dir(int k, int j) { return pdir[j * LD + (k - 1)]; }
  double& z(int i, int j) { return evec[(j - 1) * LD + (i - 1)]; }
  double& e(int i) { return esub[i - 1]; }
  double& sc(int i) { return scal[i - 1]; }
};

// Least squares of order n on ATA, ATR into XSOL; false for a zero matrix
// (after writing the program's console record for it).
bool least_squares(Work& w, int n);

// Eigenvalues into SCAL (ascending) and eigenvectors into EVEC, order n;
// false when an eigenvalue does not converge.
bool eigen(Work& w, int n);

struct Merit {
  double effwei = 0, zwei = 0, bkwei = 0, xzwei = 0, znom = 0;
};

// What the residuals leave besides the vector.
struct ResidualOut {
  int nres = 0;
  double resnrm = 0, zre = 0, zim = 0, gdbm = 0, fbdb = 0;
};

// Residuals of the analysis a of design d into rvec(1..nres) (1-based,
// rvec[0] unused): the values for ipert 0, their changes against res0 for 1.
ResidualOut residuals(const Design& d, const Analysis& a, const Merit& w,
                      const std::vector<double>& res0, int ipert,
                      std::vector<double>& rvec);

// Adds amul times the step of direction jdir to antenna 1's design.
void move(Design& d, Work& w, int jdir, double amul);

// The driver. Writes the program's console records of a run (from the
// heading on) through the record layer and ends at a stop rule, at the
// eigen-solver's failure or after max_analyses analyses.
struct Driver {
  Design d;
  Merit w;
  Work wk;
  std::vector<double> wpat;
  Analysis an;
  int niter = 0, itlast = 0, ngood = 0, nbad = 0, idir = 0, nnpar = 0;
  double alamb = 0, resold = 0, stepn = 0, sact = 0, spred = 0, cosap = 0;
  ResidualOut last;
  std::vector<double> res0 = std::vector<double>(611);
  std::vector<std::vector<double>> dres; // dres[j][i], j = 1..41
  std::vector<double> epos0, elen0;
  std::vector<double> merits; // RESNRM of every analysis in order
  int analyses = 0;
  // What the run went through: steps accepted and rejected, eigen-solves,
  // and which stop rule ended it (1: no acceptance for too long, 2: damping).
  int accepts = 0, rejects = 0, eigensolves = 0, stop_rule = 0;

  enum class End { Stop, TooManyParameters, DiagonalisationFailed, Limit };
  End run(int max_analyses);

private:
  int max_analyses_ = 0;
  void analysis();
  void progress();
  void echo();
};

} // namespace xcheck
