// A file of the current directory rewritten whole, time after time, that
// whoever opens it always finds complete: each new version is written on
// the run's own file beside it and put in its place once it is closed.
// One such file at a time: the run's own file is the one that every end of
// the run removes (runend/cleanup.hpp).
#pragma once

#include <sys/stat.h>

namespace yagi::textio {

// How the new version is being written.
struct Rewrite {
  bool in_place = false; // on the file itself
  struct stat st {};     // the run's own file, when not in place
};

// Opens the channel for the new version of `name`; every report of the
// channel names `name`.
Rewrite open_rewrite(int channel, const char* name);

// Closes the channel and puts the new version in place of `name`.
void close_rewrite(int channel, const char* name, const Rewrite& rewrite);

} // namespace yagi::textio
