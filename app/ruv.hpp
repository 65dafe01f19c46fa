// The main program: reads the input files, the run mode, and starts one run.
#pragma once

namespace yagi::app {

[[noreturn]] void ruv();

} // namespace yagi::app
