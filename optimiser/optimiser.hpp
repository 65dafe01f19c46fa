// The design optimiser (run mode 0): driver, residuals, parameter moves,
// least-squares and eigen-solvers, and the optimised antenna file.
#pragma once

namespace yagi::optimiser {

[[noreturn]] void getopt(); // mode 0; ends the program

// Residuals of the latest analysis into rows 1..NRES of rvec (a column of
// the residual store, row 1 at rvec[0]): the values themselves for ipert 0,
// their changes against RES0 for ipert 1. Sets NRES, RESNRM, ZRE and ZIM;
// any iprint but 0 writes the progress line.
void movres(double* rvec, int ipert, int iprint);

// Adds amul times the step of search direction jdir to every design
// parameter (half lengths of antenna 1, positions of its elements 2..NELEM).
void parste(int jdir, double amul);

// Least-squares solution of ATA * XSOL = ATR of order n by Householder
// triangularisation with column pivoting; destroys ATA and ATR.
void llsq(int n);

// Eigenvalues (ascending, into SCAL) and orthonormal eigenvectors (columns
// of EVEC) of the symmetric matrix of order NNPAR held in EVEC.
void solve();

// Rewrites WOQ.YAG with the current design of antenna 1 and its figures and
// echoes the half lengths and positions on the console.
void woqyag();

} // namespace yagi::optimiser
