// The channel table: opening a file on a channel (created empty when it is
// missing, read-only when it may not be written, left unchanged by the
// open), writing out a channel's buffer (a file cut back to its last whole
// record when that fails), closing one channel or all of them (a file
// written over cut to its new length), the closing at every end of the run,
// and the console's test hook.
#include "textio/channel_state.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yagi::textio {
namespace detail {

namespace {
constinit Channel g_channels[MAX_CHANNEL + 1];
int g_console_fd = 1;

void close_at_end(runend::Closing how, runend::FileFault& first_failure);

// The channel's state as at program start (the bytes of its buffers are
// left, nothing reads them before it writes them).
void clear(Channel& c) { static_cast<ChannelState&>(c) = ChannelState{}; }

// Brings the channel up on the descriptor, open under that name. From the
// first channel on, every end of the run closes the channels.
void bring_up(Channel& c, int fd, const char* name) {
  runend::set_channel_closer(close_at_end);
  clear(c);
  c.open = true;
  c.fd = fd;
  std::strcpy(c.name, name);
}

} // namespace

void misuse(const char* what) {
  const char head[] = "record layer misuse: ";
  [[maybe_unused]] ssize_t r = ::write(2, head, sizeof head - 1);
  r = ::write(2, what, std::strlen(what));
  r = ::write(2, "\n", 1);
  std::abort();
}

Channel& slot(int unit) {
  if (unit < 1 || unit > MAX_CHANNEL) misuse("channel number out of range");
  return g_channels[unit];
}

Channel& out_channel(int unit) {
  Channel& c = slot(unit);
  if (unit == CH_CONSOLE) {
    if (!c.open) {
      bring_up(c, g_console_fd, "STDOUT");
      c.console = true;
      c.writing = true;
    }
    return c;
  }
  if (!c.open) misuse("write to a channel that is not open");
  return c;
}

Channel& in_channel(int unit) {
  if (unit == CH_CONSOLE) misuse("the console cannot be read");
  Channel& c = slot(unit);
  if (!c.open) misuse("read from a channel that is not open");
  return c;
}

int console_fd() { return g_console_fd; }

void fill_fault(runend::FileFault& f, runend::FaultKind kind, const Channel& c, int unit,
                int column) {
  f.valid = true;
  f.kind = kind;
  f.console = c.console;
  f.unit = unit;
  f.record = c.records;
  f.column = column;
  std::memcpy(f.name, c.name, sizeof f.name);
}

void channel_fault(runend::FaultKind kind, const Channel& c, int unit, int column) {
  runend::FileFault f;
  fill_fault(f, kind, c, unit, column);
  runend::raise_file_fault(f);
}

void named_fault(runend::FaultKind kind, int unit, const char* name, int record) {
  runend::FileFault f;
  f.valid = true;
  f.kind = kind;
  f.unit = unit;
  f.record = record;
  std::strcpy(f.name, name);
  runend::raise_file_fault(f);
}

namespace {

// Cuts a regular file to len bytes; false when that fails.
bool cut_file(const Channel& c, off_t len) {
  for (;;) {
    if (::ftruncate(c.fd, len) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// The first failure of a channel, when f is there to receive it.
void note_failure(runend::FileFault* f, runend::FaultKind kind, const Channel& c, int unit) {
  if (f && !f->valid) fill_fault(*f, kind, c, unit);
}

} // namespace

// Writes out the bytes waiting in the channel's buffer. A failure marks the
// channel failed (the rest is dropped) and is recorded in f; a file is then
// cut back to the end of the last whole record that reached it.
void flush_channel(Channel& c, int unit, runend::FileFault* f) {
  int done = 0;
  bool failed_now = false;
  while (done < c.used && !c.failed) {
    const ssize_t n = ::write(c.fd, c.out + done, c.used - done);
    if (n > 0) {
      done += static_cast<int>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      c.failed = failed_now = true;
      note_failure(f, runend::FaultKind::WriteFailed, c, unit);
    }
  }
  if (!c.console) {
    int i = c.nends;
    while (i > 0 && c.ends[i - 1] > done) --i;
    if (i > 0) c.kept = c.written + c.ends[i - 1];
    c.written += done;
    if (failed_now && c.regular) cut_file(c, c.kept);
  }
  c.used = 0;
  c.nends = 0;
}

void close_channel(int unit, runend::FileFault* f) {
  Channel& c = slot(unit);
  if (!c.open) return;
  if (c.console) {
    if (c.any && !c.failed) {
      const char crlf[2] = {'\r', '\n'};
      if (c.used + 2 > BUF_SIZE) flush_channel(c, unit, f);
      std::memcpy(c.out + c.used, crlf, 2);
      c.used += 2;
    }
    flush_channel(c, unit, f);
  } else {
    if (c.writing) {
      flush_channel(c, unit, f);
      // What is left of the file's old content goes.
      if (!c.failed && c.regular && c.old_size > c.written &&
          !cut_file(c, c.written)) {
        c.failed = true;
        note_failure(f, runend::FaultKind::WriteFailed, c, unit);
      }
    }
    if (::close(c.fd) != 0 && errno != EINTR)
      note_failure(f, runend::FaultKind::CloseFailed, c, unit);
  }
  clear(c);
}

namespace {

// Every channel closed in turn, the first failure kept in f when f is not
// null.
void close_every_channel(runend::FileFault* f) {
  for (int u = 1; u <= MAX_CHANNEL; ++u) close_channel(u, f);
}

void close_at_end(runend::Closing how, runend::FileFault& first_failure) {
  if (how == runend::Closing::AfterBreak && !console_is_echoing_terminal())
    put_raw_console("^C", 2);
  close_every_channel(how == runend::Closing::Completed ? &first_failure : nullptr);
}

} // namespace
} // namespace detail

using namespace detail;

namespace {

// open(2), again after an interrupted wait (a FIFO that nobody writes)
// unless the interruption ends the run.
int open_file(const char* name, int flags, mode_t mode = 0) {
  for (;;) {
    runend::check_interrupt();
    const int fd = ::open(name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

} // namespace

// Test hook for the harnesses.
void set_console_fd(int fd) {
  Channel& c = slot(CH_CONSOLE);
  g_console_fd = fd;
  if (c.open) c.fd = fd;
}

bool open(int channel, const char* name, bool must_exist) {
  if (channel == CH_CONSOLE) misuse("the console cannot be opened on a file");
  Channel& c = slot(channel);
  if (std::strlen(name) >= static_cast<size_t>(runend::MAX_FILE_NAME))
    misuse("file name too long");
  if (c.open) close(channel);
  // An interruption while the open waits closes what is open and shows
  // its "^C", as it does once a channel is up.
  runend::set_channel_closer(close_at_end);

  bool readonly = false;
  int fd = open_file(name, O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) {
    fd = open_file(name, O_RDONLY | O_CLOEXEC);
    readonly = fd >= 0;
  }
  if (fd < 0 && errno == ENOENT && !must_exist) {
    fd = open_file(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  }
  // A directory of that name is no file: it can be neither opened as one
  // nor created.
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    if (must_exist) return false;
    named_fault(runend::FaultKind::OpenFailed, channel, name, 0);
  }
  bring_up(c, fd, name);
  c.readonly = readonly;
  return true;
}

void close(int channel) {
  runend::FileFault f;
  close_channel(channel, &f);
  if (f.valid) runend::raise_file_fault(f);
}

void close_all() {
  runend::FileFault f;
  close_every_channel(&f);
  if (f.valid) runend::raise_file_fault(f);
}

} // namespace yagi::textio
