// The channel table: opening a file on a channel (created empty when it is
// missing, read-only when it may not be written, left unchanged by the
// open), writing out a channel's buffer (a file cut back to its last whole
// record when that fails), closing one channel or all of them (a file
// written over cut to its new length), and the console's test hook.
#include "textio/channel_state.hpp"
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

void flush_out(Channel& c, int unit, FileFault* f);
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
      c.open = true;
      c.console = true;
      c.fd = g_console_fd;
      c.records = 0;
      c.column = 0;
      c.used = 0;
      c.any = false;
      c.failed = false;
      c.writing = true;
      std::strcpy(c.name, "STDOUT");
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

void fill_fault(FileFault& f, FaultKind kind, const Channel& c, int unit,
                int record, int column) {
  f.valid = true;
  f.kind = kind;
  f.console = c.console;
  f.unit = unit;
  f.record = record;
  f.column = column;
  std::memcpy(f.name, c.name, sizeof f.name);
}

namespace {

// Cuts a regular file to len bytes; false when that fails.
bool cut_file(const Channel& c, off_t len) {
  for (;;) {
    if (::ftruncate(c.fd, len) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Writes out the bytes waiting in the channel's buffer. A failure marks the
// channel failed (the rest is dropped) and is recorded in f; a file is then
// cut back to the end of the last whole record that reached it.
void flush_out(Channel& c, int unit, FileFault* f) {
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
      if (f && !f->valid) fill_fault(*f, FaultKind::WriteFailed, c, unit, c.records, 0);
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

} // namespace

void flush_channel(Channel& c, int unit, FileFault* f) { flush_out(c, unit, f); }

void close_channel(int unit, FileFault* f) {
  Channel& c = slot(unit);
  if (!c.open) return;
  if (c.console) {
    if (c.any && !c.failed) {
      const char crlf[2] = {'\r', '\n'};
      if (c.used + 2 > BUF_SIZE) flush_out(c, unit, f);
      std::memcpy(c.out + c.used, crlf, 2);
      c.used += 2;
    }
    flush_out(c, unit, f);
  } else {
    if (c.writing) {
      flush_out(c, unit, f);
      // What is left of the file's old content goes.
      if (!c.failed && c.regular && c.old_size > c.written &&
          !cut_file(c, c.written)) {
        c.failed = true;
        if (f && !f->valid) fill_fault(*f, FaultKind::WriteFailed, c, unit, c.records, 0);
      }
    }
    if (::close(c.fd) != 0 && errno != EINTR && f && !f->valid)
      fill_fault(*f, FaultKind::CloseFailed, c, unit, c.records, 0);
  }
  c.open = false;
  c.console = false;
  c.readonly = false;
  c.writing = false;
  c.failed = false;
  c.any = false;
  c.got_first = false;
  c.eof = false;
  c.regular = false;
  c.fd = 0;
  c.records = 0;
  c.column = 0;
  c.used = 0;
  c.in_pos = c.in_len = 0;
  c.old_size = c.written = c.kept = 0;
  c.nends = 0;
  c.name[0] = '\0';
}

void close_all_quiet() {
  for (int u = 1; u <= MAX_CHANNEL; ++u) close_channel(u, nullptr);
}

} // namespace detail

using namespace detail;

namespace {

// open(2), again after an interrupted wait (a FIFO that nobody writes)
// unless the interruption ends the run.
int open_file(const char* name, int flags, mode_t mode = 0) {
  for (;;) {
    check_interrupt();
    const int fd = ::open(name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

} // namespace

void set_console_fd(int fd) {
  Channel& c = slot(CH_CONSOLE);
  g_console_fd = fd;
  if (c.open) c.fd = fd;
}

bool open(int channel, const char* name, bool must_exist) {
  if (channel == CH_CONSOLE) misuse("the console cannot be opened on a file");
  Channel& c = slot(channel);
  if (std::strlen(name) >= static_cast<size_t>(MAX_NAME)) misuse("file name too long");
  if (c.open) close(channel);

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
    FileFault f;
    f.valid = true;
    f.kind = FaultKind::OpenFailed;
    f.unit = channel;
    std::strcpy(f.name, name);
    raise_file_fault(f);
  }
  c.open = true;
  c.console = false;
  c.readonly = readonly;
  c.writing = false;
  c.failed = false;
  c.eof = false;
  c.regular = false;
  c.fd = fd;
  c.records = 0;
  c.column = 0;
  c.used = 0;
  c.in_pos = c.in_len = 0;
  c.old_size = c.written = c.kept = 0;
  c.nends = 0;
  std::strcpy(c.name, name);
  return true;
}

void close(int channel) {
  FileFault f;
  close_channel(channel, &f);
  if (f.valid) raise_file_fault(f);
}

void close_all() {
  FileFault f;
  for (int u = 1; u <= MAX_CHANNEL; ++u) close_channel(u, &f);
  if (f.valid) raise_file_fault(f);
}

} // namespace yagi::textio
