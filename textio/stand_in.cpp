// Stand-in files: a channel opened on one under the name of the file it
// stands for, and its close that puts it in that file's place. The two
// change places rather than one being renamed over the other: on ext4 a
// rename over an existing file starts writing the new one out at once.
#include "textio/stand_in.hpp"

#include "textio/channel_state.hpp"
#include "textio/records.hpp"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace yagi::textio {

using namespace detail;

bool open_stand_in(int channel, const char* path, const char* shown,
                   struct stat& st) {
  if (std::strlen(shown) >= static_cast<std::size_t>(runend::MAX_FILE_NAME))
    misuse("file name too long");
  if (!open(channel, path, true)) return false;
  Channel& c = slot(channel);
  if (c.readonly || ::fstat(c.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close_channel(channel, nullptr);
    return false;
  }
  std::strcpy(c.name, shown);
  return true;
}

Placed close_in_place_of(int channel, const char* path, const char* shown) {
  if (std::strlen(shown) >= static_cast<std::size_t>(runend::MAX_FILE_NAME))
    misuse("file name too long");
  const int records = slot(channel).records;
  close(channel);
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, path, AT_FDCWD, shown, RENAME_EXCHANGE) == 0)
    return Placed::Exchanged;
#endif
  if (std::rename(path, shown) == 0) return Placed::Renamed;
  named_fault(runend::FaultKind::WriteFailed, channel, shown, records);
}

} // namespace yagi::textio
