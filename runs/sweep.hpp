// Pieces that the three analysis runs share or that their tests drive on
// their own: the dimension block and the opening block of a report file,
// the table rows of the two sweeps, and the spacing and count of the
// frequency sweep.
#pragma once

namespace yagi::runs {

// The whole dimension block into the run's output file (channel 8).
void dimwr8();

// Into the output file: a one-blank record, the 79-column title, the
// dimension block (DIMWR8) and another one-blank record.
void write_title_block();

// One row of the stacking-distance sweep from DIST, FMHZ and the results of
// the last analysis: the figures are formed, then the row is written to the
// console and to the output file.
void write_stack_row();

// One row of the frequency sweep from FMHZ and the results of the last
// analysis. The reflection coefficient in dB is formed for the console
// record and again for the file record, each time after the other figures.
void write_freq_row();

// Spacing and count of the frequency sweep, from FREQ(1..3) and the working
// frequency as the input set it. A quotient whose truncation does not fit a
// 32-bit integer is an arithmetic fault.
struct FreqPlan {
  double centre; // the design frequency, MHz
  double df;     // spacing, MHz
  int nside;     // points on each side of the centre
};
FreqPlan plan_freq_sweep();

} // namespace yagi::runs
