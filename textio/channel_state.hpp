// Internal to the record layer: the state kept per channel, the byte-level
// output (console line control, file line ends, buffering) and input
// (records ending at CR, Ctrl-Z as the end of the file) shared by the
// writer, the free-form writer, the reader and the stand-in files, and the
// details of a file fault taken from a channel.
#pragma once

#include "runend/file_faults.hpp"

#include <sys/types.h>

#include <cstdint>

namespace yagi::textio::detail {

constexpr int MAX_CHANNEL = 15;   // channel numbers 1..15
constexpr int BUF_SIZE = 8192;    // output and input buffer per channel
static_assert(BUF_SIZE <= 65535, "record ends in a buffer are kept in 16 bits");

// What a channel knows of itself. Every member starts at zero, so that the
// channel table needs no code at start-up and its pages are touched only
// when a channel is used; a closed channel is all zero again.
struct ChannelState {
  bool open = false;
  bool console = false;
  bool readonly = false;  // the file may only be read
  bool writing = false;   // something was written since the open
  bool failed = false;    // a write failed: what is left is dropped
  bool any = false;       // console: something was sent since it came up
  bool got_first = false; // console: the record has had its control char
  bool eof = false;       // reading: the end of the file (or Ctrl-Z) met
  bool regular = false;   // writing: a regular file, which can be cut
  int fd = 0;             // the descriptor, while open
  int records = 0;        // records begun since the open (for the report)
  int column = 0;         // characters of the current record so far
  int used = 0;           // bytes waiting in out
  int in_pos = 0, in_len = 0;
  // A file being written is written over from its start and cut to what
  // this run wrote when it is closed; a failed write cuts it back to the
  // end of its last whole record, so that it never ends inside one.
  off_t old_size = 0;     // its length when the writing began
  off_t written = 0;      // bytes written to it since then
  off_t kept = 0;         // end of the last whole record known to be in it
  int nends = 0;          // record ends waiting in the output buffer
  char name[runend::MAX_FILE_NAME] = {}; // as the open named it, for the report
};

// A channel with its buffers, whose bytes mean nothing beyond the counts
// of its state.
struct Channel : ChannelState {
  std::uint16_t ends[BUF_SIZE / 2 + 1] = {}; // their positions, ascending
  char out[BUF_SIZE] = {};
  char in[BUF_SIZE] = {};
};

// Ends with a message: a programming error in the use of the layer.
[[noreturn]] void misuse(const char* what);

// The channel of that number (bounds checked); the console is created on
// its first use.
Channel& slot(int unit);
Channel& out_channel(int unit);  // open for writing (console: created)
Channel& in_channel(int unit);   // an open file

// Writing. begin_record checks for an interruption, counts the record when
// asked, and at an output file's first record starts writing it over from
// its beginning.
void begin_record(Channel& c, int unit, bool count);
void put(Channel& c, int unit, const char* s, int n);
void end_record(Channel& c, int unit);
// Bytes sent to the console as they are, with no line control ("^C").
void put_raw_console(const char* s, int n);
bool console_is_echoing_terminal();
int console_fd();

// Reading: next byte of the file, -1 at its end (Ctrl-Z included).
int next_byte(Channel& c, int unit);
int peek_byte(Channel& c, int unit);

// Writes out what the channel's buffer holds; a failure marks the channel
// failed, cuts a file back to its last whole record and is recorded in f
// (when not null and nothing failed before).
void flush_channel(Channel& c, int unit, runend::FileFault* f);

// Closing. close_channel completes and closes one channel (a file cut to
// what was written to it), filling f (when f is not null and nothing failed
// before) with the first failure.
void close_channel(int unit, runend::FileFault* f);

// The details of a failure on the channel for its report: its name, unit,
// the records begun so far and the column reached.
void fill_fault(runend::FileFault& f, runend::FaultKind kind, const Channel& c, int unit,
                int column = 0);

// Reports a failure on the channel, with the details that fill_fault gives.
[[noreturn]] void channel_fault(runend::FaultKind kind, const Channel& c, int unit,
                                int column = 0);

// Reports a failure on a file that no channel holds (any more): the name
// given, the unit and the record.
[[noreturn]] void named_fault(runend::FaultKind kind, int unit, const char* name,
                              int record);

} // namespace yagi::textio::detail
