// The rewriting of a file that is always found whole. The file is the
// user's, so a new version is written beside it and put in its place only
// once it is complete and closed: an interruption or fault while writing
// leaves the previous version intact.
// The file beside it is the run's own ("<name>.<process id>.tmp", made
// exclusively, so that runs sharing the directory never write each other's
// and a user's file of any such name is left alone); every end of the run
// removes it. The two files change places in one step, and the file that
// comes out, the version before, is written over at the next rewrite, so
// that no file is made or removed per rewrite: only a file that this run
// put in place and that no other name shares (a link the user made) is
// written over. A reader that holds the file open over two rewrites may
// therefore see its bytes change; one that opens it always finds a whole
// version. Where the file system cannot exchange two files, the new one is
// renamed over the old one.
// A file that exists but may not be written to is written in place, so
// that the run ends on the failed write as it would for any output file;
// so is an existing file in a directory where no new file may be created.
// Both are tested whenever the run has no file of its own to write over,
// that is at its first two rewrites. When neither file can be had, and in
// every report, the file named is the one rewritten.
#include "textio/file_rewrite.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "runend/cleanup.hpp"
#include "textio/records.hpp"
#include "textio/stand_in.hpp"

namespace yagi::textio {

namespace {

// Names tried for the run's own file before the directory counts as one in
// which no file can be made.
constexpr int TEMP_NAMES = 100;

// A file by its identity on the file system.
struct FileId {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool is(const struct stat& st) const {
    return known && st.st_dev == dev && st.st_ino == ino;
  }
};

// The files put in place by the last two rewrites of this run: [0] the
// last, [1] the one before, which the last exchange brought back under the
// run's own name. A harness may make several runs in one process: what an
// earlier run knew is forgotten.
FileId g_placed[2];
unsigned g_run_ends = 0; // ends the process had been through at the last rewrite

void forget_earlier_runs() {
  const unsigned ends = runend::ends_so_far();
  if (ends == g_run_ends) return;
  g_run_ends = ends;
  g_placed[0] = g_placed[1] = FileId{};
}

// True when the file exists but cannot be opened for writing.
bool exists_unwritable(const char* name) {
  const int fd = ::open(name, O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno != ENOENT;
}

// Makes the run's own empty file beside the file `name`, under the first
// free name, and names it for removal at every end. False when none can be
// made.
bool create_temp(const char* name, char (&temp)[runend::MAX_REMOVED_NAME]) {
  const long pid = static_cast<long>(::getpid());
  for (int k = 0; k < TEMP_NAMES; ++k) {
    if (k == 0)
      std::snprintf(temp, sizeof temp, "%s.%ld.tmp", name, pid);
    else
      std::snprintf(temp, sizeof temp, "%s.%ld-%d.tmp", name, pid, k);
    const int fd =
        ::open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      if (runend::remove_at_end(temp)) return true;
      ::unlink(temp);
      return false;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Opens the channel on the run's own file for the new version; st receives
// its status. The file that the last exchange brought back is written over
// when it is the version put in place the rewrite before and no other name
// shares it; anything else found under the run's name is removed and a new
// file made. False when the new version is to be written in place.
bool open_temp(int channel, const char* name, struct stat& st) {
  forget_earlier_runs();
  if (const char* kept = runend::file_removed_at_end()) {
    if (open_stand_in(channel, kept, name, st)) {
      if (st.st_nlink == 1 && g_placed[1].is(st)) return true;
      close(channel);
    }
    ::unlink(kept);
    runend::keep_at_end();
  }
  if (exists_unwritable(name)) return false;
  char temp[runend::MAX_REMOVED_NAME];
  if (!create_temp(name, temp)) return false;
  if (open_stand_in(channel, temp, name, st)) return true;
  ::unlink(temp);
  runend::keep_at_end();
  return false;
}

// Puts the complete new version in place of the file `name` and notes
// which file it is.
void place_temp(int channel, const char* name, const struct stat& st) {
  const char* temp = runend::file_removed_at_end();
  const Placed how = close_in_place_of(channel, temp, name);
  if (how == Placed::Renamed) runend::keep_at_end();
  g_placed[1] = g_placed[0];
  g_placed[0] = FileId{true, st.st_dev, st.st_ino};
}

} // namespace

// In place when the old file may not be written (the write then fails as
// for any output file), or when no file can be made beside it: an existing
// file is then rewritten, a missing one reported by its name.
Rewrite open_rewrite(int channel, const char* name) {
  Rewrite r;
  r.in_place = !open_temp(channel, name, r.st);
  if (r.in_place) open(channel, name, false);
  return r;
}

void close_rewrite(int channel, const char* name, const Rewrite& rewrite) {
  if (rewrite.in_place)
    close(channel);
  else
    place_temp(channel, name, rewrite.st);
}

} // namespace yagi::textio
