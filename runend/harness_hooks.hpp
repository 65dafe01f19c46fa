// The ends' hooks for the test and fuzzing harnesses that run the program's
// routines inside a process of their own: the end of a run intercepted, the
// state of a run forgotten before the next one. The program never calls
// them.
#pragma once

namespace yagi::runend {

// Replaces the process exit for the stop, the report and the interruption.
// The hook must not return; nullptr restores the normal exit.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

// For a harness whose exit hook leaves the run by a long jump (no scope is
// unwound): forgets the chain of active routines, closes every channel
// without reporting and removes the file left for removal, so that the
// next run starts as the program does.
void reset_after_run();

} // namespace yagi::runend
