// The design optimiser (run mode 0): driver, residuals, parameter moves,
// least-squares and eigen-solvers, and the optimised antenna file.
#pragma once

namespace yagi::optimiser {

[[noreturn]] void getopt(); // mode 0; ends the program

} // namespace yagi::optimiser
