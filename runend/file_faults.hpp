// What the record layer and the ends of a run hand each other: the details
// of a file fault for its report, and the one hook through which every end
// closes the channels. The ends know nothing of channels beyond this hook,
// which the record layer registers as its first channel comes up.
#pragma once

#include "runend/fault.hpp"

namespace yagi::runend {

// Longest file name that a channel keeps and a report shows, terminator
// included.
constexpr int MAX_FILE_NAME = 1024;

// A failed file operation as its report shows it; a copy, since the channel
// may be gone by the time the report is written. valid is false until a
// failure has been filled in.
struct FileFault {
  bool valid = false;
  FaultKind kind = FaultKind::WriteFailed;
  bool console = false; // the console: "STDOUT", unit "*"
  int unit = 0;
  int record = 0;
  int column = 0;
  char name[MAX_FILE_NAME] = {};
};

// Closes all channels, writes the error report of the file fault with its
// details and ends with status 4.
[[noreturn]] void raise_file_fault(const FileFault& f);

// How an end of the run closes the channels.
enum class Closing {
  Completed,  // the stop: the first failure is handed back for its report
  Quietly,    // a fault, an interruption or a harness reset: failures ignored
  AfterBreak, // the user's break (SIGINT): "^C" on the console (unless its
              // terminal echoes the key), then as Quietly
};

// Closes every channel as `how` says; for Completed, first_failure receives
// the first failure (when it holds none yet).
using ChannelCloser = void (*)(Closing how, FileFault& first_failure);

// The closer that every end calls from now on (the same one each time).
void set_channel_closer(ChannelCloser closer);

} // namespace yagi::runend
