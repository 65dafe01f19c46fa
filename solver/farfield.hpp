// ROW: the far-field sums of antenna 1 for PATT, in every direction of a
// fixed grid (the two boom directions, then the 280 polar angles of the
// pattern) in one pass, with the grid of direction cosines.
#pragma once

#include "model/limits.hpp"

namespace yagi::solver {

constexpr int NDIR = model::NPAT + 2; // +1, -1, then the polar angles

// Direction cosines: +1 and -1 set exactly, then cos THETA of the grid
// midpoints formed by repeated addition as PATT forms them.
struct DirGrid {
  bool ready = false;
  double cth[NDIR]{};
  double dth = 0;
  double theta_end = 0; // THETA after the last angle
};

// The grid, formed on first use (it depends on nothing that changes).
const DirGrid& direction_grid();

// Far-field sums of every direction of the grid: real and imaginary parts
// and moduli.
struct FarSums {
  double re[NDIR]{}, im[NDIR]{}, abs[NDIR]{};
};

// ROW for every direction of grid at once, from the currents of antenna 1
// (a fault in it is reported in ROW). Every sum receives its terms in the
// order of the elements and unknowns, so its bits are those of the sum of
// that one direction.
const FarSums& far_field_sums(const DirGrid& grid);

} // namespace yagi::solver
