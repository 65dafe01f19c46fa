// The analysis runs: single analysis (mode 3), stacking-distance sweep
// (mode 2) and frequency sweep (mode 1).
#pragma once

namespace yagi::runs {

[[noreturn]] void getgain(); // mode 3, PATTERN.DAT; ends the program
void getruv();               // mode 2, STACK.DAT
void getfre();               // mode 1, FREQ.DAT

} // namespace yagi::runs
