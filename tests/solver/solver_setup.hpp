// Set-up helpers for the solver tests: antennas, layouts and frequencies put
// straight into the shared blocks, and files of the test's scratch
// directory, where a piece of code that ends the process leaves its
// console output (sent there with support::Redirect).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "model/blocks.hpp"
#include "textio/harness_hooks.hpp"
#include "support/files.hpp"
#include "support/redirect.hpp"
#include "support/scratch.hpp"

namespace solver_test {

using namespace yagi::model;
using support::slurp;

struct Elem {
  double pos, half, rad; // metres
};

inline void set_antenna(std::initializer_list<Elem> elems) {
  scalrs.nelem = static_cast<int>(elems.size());
  int i = 1;
  for (const Elem& e : elems) {
    eltab.epos(i) = e.pos;
    eltab.elen(i) = e.half;
    eltab.erad(i) = e.rad;
    ++i;
  }
}

// NANT antennas at offsets (x, y) in units of DIST.
inline void set_layout(double dist, std::initializer_list<std::pair<double, double>> offs) {
  layout.nant = static_cast<int>(offs.size());
  layout.dist = dist;
  int k = 1;
  for (const auto& o : offs) {
    layout.xant(k) = o.first;
    layout.yant(k) = o.second;
    ++k;
  }
}

// NANT antennas stacked on the third axis, one DIST apart.
inline void set_column(int nant, double dist) {
  layout.nant = nant;
  layout.dist = dist;
  for (int k = 1; k <= nant && k <= MAXANT; ++k) {
    layout.xant(k) = 0.0;
    layout.yant(k) = k - 1;
  }
}

inline void set_freq(double mhz) {
  anthdr.fmhz = mhz;
  scalrs.wavek = (PI + PI) * mhz / 299.79998779296875;
}

// The 3-element 14 MHz antenna, single, at 14.175 MHz.
inline void three_element_14mhz() {
  reset_blocks();
  set_antenna({{0.0, 5.3, 0.01}, {2.0, 5.0, 0.01}, {4.5, 4.7, 0.01}});
  set_layout(3.0, {{0.0, 0.0}});
  set_freq(14.175);
}

// 18 antennas of 2 elements: 36 elements, 108 unknowns.
inline void stack_18x2() {
  reset_blocks();
  set_antenna({{0.0, 0.51, 0.003}, {0.4, 0.49, 0.003}});
  set_column(18, 1.6);
  set_freq(144.0);
}

// A file of the test's own scratch directory, which lives as long as the
// test and is removed with it.
class ScratchFiles {
public:
  ScratchFiles() : dir_("yagi-solver") {}
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
  support::ScratchDir dir_;
};

} // namespace solver_test
