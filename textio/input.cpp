// Input of a file channel, byte by byte through its buffer: a Ctrl-Z ends
// the file (neither it nor anything after it is read); a failing read is a
// fault of its own. An interruption is acted on at every refill and when a
// read waits in vain (a FIFO that nobody writes), so that neither an
// endless record nor a blocked read keeps the run going.
#include "textio/channel_state.hpp"

#include <cerrno>
#include <unistd.h>

namespace yagi::textio::detail {

namespace {

constexpr unsigned char CTRL_Z = 26;

// Makes a byte available; false at the end of the file.
bool fill(Channel& c, int unit) {
  if (c.eof) return false;
  while (c.in_pos == c.in_len) {
    runend::check_interrupt();
    const ssize_t n = ::read(c.fd, c.in, BUF_SIZE);
    if (n > 0) {
      c.in_pos = 0;
      c.in_len = static_cast<int>(n);
      continue;
    }
    if (n == 0) {
      c.eof = true;
      return false;
    }
    if (errno == EINTR) continue;
    channel_fault(runend::FaultKind::ReadFailed, c, unit);
  }
  if (static_cast<unsigned char>(c.in[c.in_pos]) == CTRL_Z) {
    c.eof = true;
    return false;
  }
  return true;
}

} // namespace

int peek_byte(Channel& c, int unit) {
  if (!fill(c, unit)) return -1;
  return static_cast<unsigned char>(c.in[c.in_pos]);
}

int next_byte(Channel& c, int unit) {
  if (!fill(c, unit)) return -1;
  return static_cast<unsigned char>(c.in[c.in_pos++]);
}

} // namespace yagi::textio::detail
