// Derived figures of an analysis (gain and front/back ratio in dB,
// reflection coefficient and SWR against 50 ohms, reflection coefficient in
// dB), the summary record ("G=" ...) and the head of the dimension block:
// what the analysis runs and the optimiser both write about a design.
#pragma once

namespace yagi::figures {

double gain_db(double gain);           // GDB = 10 ln(GAIN) / ln 10
double fb_db(double bfrat);            // FBDB = 10 ln(BFRAT) / (-ln 10)
double rho50(double zre, double zim);  // reflection coefficient against 50 ohm
double swr(double rho);                // (1 + RHO) / (1 - RHO)
double rho_db(double rho);             // 20 ln(RHO) / ln 10

// The summary record with GAIN, gdb, BFRAT, EFF, ZRE, ZIM to a channel.
void write_summary(int channel, double gdb);

// The first three records of the dimension block (design frequency, element
// count, diameter of element 1) to a channel.
void write_dimension_head(int channel);

} // namespace yagi::figures
