// The model's hook for the test and fuzzing harnesses that run the program's
// routines inside a process of their own; the program never calls it.
#pragma once

namespace yagi::model {

// Resets every shared block to its start state (all zero); the program
// itself never clears a block.
void reset_blocks();

} // namespace yagi::model
