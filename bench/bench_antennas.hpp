// The antennas the benchmarks analyse, put straight into the shared blocks:
// a 3-element 14 MHz antenna, 10- and 20-element 2 m antennas and the
// largest stack (18 two-element antennas, 108 unknowns).
#pragma once

#include "model/blocks.hpp"
#include "textio/harness_hooks.hpp"

namespace yagi::bench {

using namespace yagi::model;

struct Elem {
  double pos, half, rad; // metres
};

inline void set_freq(double mhz) {
  anthdr.fmhz = mhz;
  scalrs.wavek = (PI + PI) * mhz / 299.79998779296875;
}

inline void set_antenna(const Elem* e, int n) {
  scalrs.nelem = n;
  for (int i = 1; i <= n; ++i) {
    eltab.epos(i) = e[i - 1].pos;
    eltab.elen(i) = e[i - 1].half;
    eltab.erad(i) = e[i - 1].rad;
  }
}

// NANT antennas one above the other on the third axis, DIST apart.
inline void set_column(int nant, double dist) {
  layout.nant = nant;
  layout.dist = dist;
  for (int k = 1; k <= nant; ++k) {
    layout.xant(k) = 0.0;
    layout.yant(k) = k - 1;
  }
}

inline void three_element() {
  reset_blocks();
  static const Elem e[] = {{0.0, 5.3, 0.01}, {2.0, 5.0, 0.01}, {4.5, 4.7, 0.01}};
  set_antenna(e, 3);
  set_column(1, 3.0);
  set_freq(14.175);
}

// The 10-element antenna of bench/cases/10el-mode0.
inline void ten_element() {
  reset_blocks();
  static const Elem e[] = {{0.0, 0.512, 0.005},   {0.38, 0.494, 0.005},
                           {0.56, 0.468, 0.004},  {0.90, 0.462, 0.004},
                           {1.32, 0.458, 0.004},  {1.80, 0.454, 0.004},
                           {2.32, 0.450, 0.004},  {2.86, 0.447, 0.004},
                           {3.42, 0.445, 0.004},  {3.99, 0.442, 0.004}};
  set_antenna(e, 10);
  set_column(1, 3.0);
  set_freq(144.3);
}

// 20 elements: the 10-element antenna with ten more directors.
inline void twenty_element() {
  ten_element();
  Elem e[20];
  for (int i = 0; i < 10; ++i)
    e[i] = {eltab.epos(i + 1), eltab.elen(i + 1), eltab.erad(i + 1)};
  for (int i = 10; i < 20; ++i)
    e[i] = {e[i - 1].pos + 0.6, e[i - 1].half - 0.002, 0.004};
  set_antenna(e, 20);
}

// The stack of bench/cases/stack18x2-mode3.
inline void stack_18x2() {
  reset_blocks();
  static const Elem e[] = {{0.0, 0.51, 0.003}, {0.4, 0.49, 0.003}};
  set_antenna(e, 2);
  set_column(18, 1.6);
  set_freq(144.0);
}

} // namespace yagi::bench
