// Reader of the antenna description INPUT.YAG, the stacking layout
// CONFIG.DAT and the merit values WEIGHTS.DAT; sets the design frequency and
// the wave number.
#pragma once

namespace yagi::input {

// Reads the three files into the shared blocks and echoes the antenna on the
// console, or ends the run with a message or the error report.
void inyag();

} // namespace yagi::input
