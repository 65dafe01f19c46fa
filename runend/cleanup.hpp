// The file that the process removes when it ends: one slot, filled by the
// writer of a temporary file for as long as that file exists, and emptied
// (the file removed) by every end that the program controls: the stop, the
// error report, the interruption, and a harness's reset after a run.
#pragma once

namespace yagi::runend {

// Longest name the slot holds, terminator included.
constexpr int MAX_REMOVED_NAME = 256;

// Names the file (of the current directory, or a path) to remove at the
// end, in place of any named before. False, with the slot left empty, for
// a name longer than the slot holds.
bool remove_at_end(const char* name);

// The file no longer needs removing (it was renamed or removed): the slot
// is emptied, the file left alone.
void keep_at_end();

// The name in the slot, or nullptr when it is empty.
const char* file_removed_at_end();

// How many ends (and harness resets) the process has been through. A writer
// that keeps what it knows of its files from one rewrite to the next
// forgets it when the count has moved on: a new run has begun.
unsigned ends_so_far();

namespace detail {

// Removes the named file and empties the slot (nothing to remove when it
// is empty), and counts an end. Safe in a signal handler: no allocation,
// one unlink.
void remove_file_at_end();

} // namespace detail
} // namespace yagi::runend
