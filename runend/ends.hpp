// Internal to the ends of a run: the process's end (the file left for
// removal removed, the exit hook), the channels closed through the record
// layer's hook, the error report's text, and the chain of active routines
// that the report names.
#pragma once

#include "runend/file_faults.hpp"

namespace yagi::runend::detail {

// Removes the file left for removal, then hands over to the exit hook or
// ends the process with that status.
[[noreturn]] void end_process(int status);

// Closes the channels through the registered closer (nothing to close
// while none is registered).
void close_channels(Closing how, FileFault& first_failure);

// Closes the channels quietly, writes the error report of the kind (with
// the file details when f is not null) and ends with status 4.
[[noreturn]] void end_with_report(FaultKind kind, const FileFault* f);

// Writes the error report to standard error: the kind's text, the file
// details when f is not null and the kind has them, the chain of routines.
void write_report(FaultKind kind, const FileFault* f);

// The chain of active routines, outermost first: how many are recorded and
// the name of each.
int routines_recorded();
const char* routine_at(int k);

// Forgets the chain (a harness's reset after a run left by a long jump).
void forget_routines();

} // namespace yagi::runend::detail
