// A file written under a name of its own while it stands in for another
// one: the channel written to it reports the file it stands for, and its
// close puts it in that file's place in one step, so that the other file
// is never seen half written.
#pragma once

#include <sys/stat.h>

namespace yagi::textio {

// Connects the channel to the existing regular file `path` for writing, as
// open() does (written over from its start, cut at the close), but every
// report of the channel names `shown`. st receives the status of the file
// opened. False, with the channel closed, when `path` is missing, is no
// regular file or may not be written.
bool open_stand_in(int channel, const char* path, const char* shown,
                   struct stat& st);

// Where the file that `shown` was has gone when the stand-in took its place.
enum class Placed {
  Exchanged, // it is now at `path`
  Renamed,   // it is gone (or there was none); nothing is left at `path`
};

// Closes the channel as close() does, then puts `path` in place of `shown`:
// the two change places where the file system can do that, otherwise
// `path` is renamed over `shown`. A failure to do either is a failed write
// of `shown` on that channel, reported with its last record.
Placed close_in_place_of(int channel, const char* path, const char* shown);

} // namespace yagi::textio
