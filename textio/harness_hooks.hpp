// Hooks for the test and fuzzing harnesses that run the program's routines
// inside a process of their own: the console sent elsewhere, and, gathered
// here for them, the hooks of the model and of the ends of a run. The
// program itself never calls them; each is declared in the folder that
// defines it.
#pragma once

#include "model/harness_hooks.hpp"
#include "runend/harness_hooks.hpp"

namespace yagi::textio {

// The file descriptor that the console channel writes to (standard output,
// 1, by default).
void set_console_fd(int fd);

} // namespace yagi::textio
