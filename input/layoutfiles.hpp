// Second half of the reader: the stacking layout CONFIG.DAT, the merit
// values WEIGHTS.DAT, the design frequency and the wave number.
#pragma once

namespace yagi::input {

// Continues inyag() once INPUT.YAG is read and closed; not a routine of its
// own, so faults here are reported in INYAG.
void read_layout_files();

} // namespace yagi::input
