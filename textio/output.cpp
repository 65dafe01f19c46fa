// Output of records, byte by byte: the console's line control (the first
// character of each record moves the cursor and is not shown), CR LF after
// each file record (whose end is noted for a cut after a failed write), an
// output file written over from its start from its first record on, and
// the buffers written out (the console at the end of every record).
#include "textio/channel_state.hpp"
#include "textio/records.hpp"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace yagi::textio::detail {

namespace {

void flush_or_fault(Channel& c, int unit) {
  runend::FileFault f;
  flush_channel(c, unit, &f);
  if (f.valid) {
    // A terminal that went away fails its writes after its hang-up signal:
    // the run then ends as that signal asks.
    runend::check_interrupt();
    runend::raise_file_fault(f);
  }
}

void emit(Channel& c, int unit, const char* s, int n) {
  while (n > 0) {
    if (c.used == BUF_SIZE) flush_or_fault(c, unit);
    int k = BUF_SIZE - c.used;
    if (k > n) k = n;
    std::memcpy(c.out + c.used, s, k);
    c.used += k;
    s += k;
    n -= k;
  }
}

// The cursor movement that a record's first character asks for.
void emit_control(Channel& c, int unit, char ch) {
  static const char lf[10] = {'\n', '\n', '\n', '\n', '\n',
                              '\n', '\n', '\n', '\n', '\n'};
  switch (ch) {
  case '0':
    emit(c, unit, "\r\n\n", 3);
    break;
  case '1':
    emit(c, unit, "\r\n\f", 3);
    break;
  case '+':
    emit(c, unit, "\r", 1);
    break;
  case '&':
    break;
  default:
    if (ch >= '2' && ch <= '9') {
      emit(c, unit, "\r", 1);
      emit(c, unit, lf, ch - '0' + 1);
    } else {
      emit(c, unit, "\r\n", 2); // blank and every other character
    }
  }
}

// First record after the open (a read-only file is a failed write at
// once). A regular file is written over from its start rather than emptied
// first, which costs a file system far more; the close cuts it to its new
// length, so that until the first buffer goes out it keeps its old bytes.
void start_output(Channel& c, int unit) {
  if (c.readonly) {
    c.failed = true;
    channel_fault(runend::FaultKind::WriteFailed, c, unit);
  }
  struct stat st;
  if (::fstat(c.fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (::lseek(c.fd, 0, SEEK_SET) != 0) {
      c.failed = true;
      channel_fault(runend::FaultKind::WriteFailed, c, unit);
    }
    c.regular = true;
    c.old_size = st.st_size;
  }
  c.written = c.kept = 0;
  c.nends = 0;
  c.writing = true;
  c.eof = false;
  c.in_pos = c.in_len = 0;
}

} // namespace

void begin_record(Channel& c, int unit, bool count) {
  runend::check_interrupt();
  if (count) ++c.records;
  if (!c.console && !c.writing) start_output(c, unit);
  c.column = 0;
  c.got_first = false;
  if (c.console) c.any = true;
}

void put(Channel& c, int unit, const char* s, int n) {
  if (n <= 0) return;
  c.column += n;
  if (c.console && !c.got_first) {
    emit_control(c, unit, s[0]);
    c.got_first = true;
    ++s;
    --n;
  }
  emit(c, unit, s, n);
}

void end_record(Channel& c, int unit) {
  if (c.console) {
    if (!c.got_first) emit(c, unit, "\r\n", 2);
    flush_or_fault(c, unit);
  } else {
    emit(c, unit, "\r\n", 2);
    c.ends[c.nends++] = static_cast<std::uint16_t>(c.used);
  }
  c.column = 0;
}

void put_raw_console(const char* s, int n) {
  Channel& c = out_channel(CH_CONSOLE);
  if (c.used + n > BUF_SIZE) flush_channel(c, CH_CONSOLE, nullptr);
  if (c.used + n <= BUF_SIZE) {
    std::memcpy(c.out + c.used, s, n);
    c.used += n;
  }
  c.any = true;
}

bool console_is_echoing_terminal() {
  const int fd = console_fd();
  struct termios t;
  if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0) return false;
  return (t.c_lflag & ECHO) && (t.c_lflag & ECHOCTL);
}

} // namespace yagi::textio::detail
