// The optimised antenna file WOQ.YAG and the dimension echo on the console.
// WOQ.YAG has the shape of INPUT.YAG: a header stating the stack and the
// merit values, the design frequency, the element count, the first
// diameter, a "Diameter" record wherever the diameter changes, one record
// of position and half length per element (mm), and the summary record.
// The file is the user's best design so far, so a new one is written
// beside it and put in its place only once it is complete and closed: an
// interruption or fault while writing leaves the previous design intact.
// The file beside it is the run's own ("WOQ.YAG.<process id>.tmp", made
// exclusively, so that runs sharing the directory never write each other's
// and a user's file of any such name is left alone); every end of the run
// removes it. The two files change places in one step, and the file that
// comes out, the design before, is written over at the next step, so that
// no file is made or removed per step: only a file that this run put in
// place and that no other name shares (a link the user made) is written
// over. A reader that holds WOQ.YAG open over two steps may therefore see
// its bytes change; one that opens it always finds a whole design. Where
// the file system cannot exchange two files, the new one is renamed over
// the old one.
// A WOQ.YAG that exists but may not be written to is written in place, so
// that the run ends on the failed write as it would for any output file;
// so is an existing WOQ.YAG in a directory where no new file may be
// created. Both are tested whenever the run has no file of its own to
// write over, that is at its first two rewrites. When neither file can be
// had, and in every report, the file named is WOQ.YAG.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "optimiser/optimiser.hpp"
#include "figures/figures.hpp"
#include "runend/cleanup.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"
#include "textio/stand_in.hpp"

namespace yagi::optimiser {

namespace {
constexpr const char* WOQ_NAME = "WOQ.YAG";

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

// The files put in place of WOQ.YAG by the last two rewrites of this run:
// [0] the last, [1] the one before, which the last exchange brought back
// under the run's own name. A harness may make several runs in one
// process: what an earlier run knew is forgotten.
FileId g_placed[2];
unsigned g_run_ends = 0; // ends the process had been through at the last rewrite

void forget_earlier_runs() {
  const unsigned ends = runend::ends_so_far();
  if (ends == g_run_ends) return;
  g_run_ends = ends;
  g_placed[0] = g_placed[1] = FileId{};
}

// True when WOQ.YAG exists but cannot be opened for writing.
bool exists_unwritable() {
  const int fd = ::open(WOQ_NAME, O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno != ENOENT;
}

// Makes the run's own empty file beside WOQ.YAG, under the first free name,
// and names it for removal at every end. False when none can be made.
bool create_temp(char (&name)[runend::MAX_REMOVED_NAME]) {
  const long pid = static_cast<long>(::getpid());
  for (int k = 0; k < TEMP_NAMES; ++k) {
    if (k == 0)
      std::snprintf(name, sizeof name, "%s.%ld.tmp", WOQ_NAME, pid);
    else
      std::snprintf(name, sizeof name, "%s.%ld-%d.tmp", WOQ_NAME, pid, k);
    const int fd =
        ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      if (runend::remove_at_end(name)) return true;
      ::unlink(name);
      return false;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Opens channel 8 on the run's own file for the new design; st receives
// its status. The file that the last exchange brought back is written over
// when it is the design put in place the step before and no other name
// shares it; anything else found under the run's name is removed and a new
// file made. False when the new design is to be written in place.
bool open_temp(struct stat& st) {
  forget_earlier_runs();
  if (const char* kept = runend::file_removed_at_end()) {
    if (textio::open_stand_in(textio::CH_OUTPUT, kept, WOQ_NAME, st)) {
      if (st.st_nlink == 1 && g_placed[1].is(st)) return true;
      textio::close(textio::CH_OUTPUT);
    }
    ::unlink(kept);
    runend::keep_at_end();
  }
  if (exists_unwritable()) return false;
  char name[runend::MAX_REMOVED_NAME];
  if (!create_temp(name)) return false;
  if (textio::open_stand_in(textio::CH_OUTPUT, name, WOQ_NAME, st))
    return true;
  ::unlink(name);
  runend::keep_at_end();
  return false;
}

// Puts the complete new design in place of WOQ.YAG and notes which file it
// is.
void place_temp(const struct stat& st) {
  const char* temp = runend::file_removed_at_end();
  const textio::Placed how =
      textio::close_in_place_of(textio::CH_OUTPUT, temp, WOQ_NAME);
  if (how == textio::Placed::Renamed) runend::keep_at_end();
  g_placed[1] = g_placed[0];
  g_placed[0] = FileId{true, st.st_dev, st.st_ino};
}

} // namespace

// No RoutineScope: the writer of WOQ.YAG is not one of the routines that the
// error report names, so a fault while the file is written is reported as
// a fault of its caller, GETOPT.
void woqyag() {
  using textio::CH_CONSOLE;
  using textio::CH_OUTPUT;
  using textio::Item;
  using textio::Layout;
  static const Layout L_HEAD(
      R"(("WOQ", I3, " STACKED AT ", F4.2, "m TO", F5.1, " Ohms.  CNTRL:", F7.1, 3F7.3))");
  static const Layout L_DIAM(R"(("Diameter  ", F6.3))");
  static const Layout L_ELEM(R"((F9.3, F9.3))");
  static const Layout L_ECHO(R"((8F9.3))");
  const auto& el = model::eltab;
  const auto& w = model::weight;
  const int nelem = model::scalrs.nelem;

  // In place when the old file may not be written (the write then fails as
  // for any output file), or when no file can be made beside it: an
  // existing WOQ.YAG is then rewritten, a missing one reported by its name.
  struct stat temp_st;
  const bool in_place = !open_temp(temp_st);
  if (in_place) textio::open(CH_OUTPUT, WOQ_NAME, false);
  textio::write(CH_OUTPUT, L_HEAD,
                {model::layout.nant, model::layout.dist, w.znom, w.effwei,
                 w.zwei, w.bkwei, w.xzwei});
  figures::write_dimension_head(CH_OUTPUT);
  double diaout = el.erad(1);
  for (int i = 1; i <= nelem; ++i) {
    if (el.erad(i) != diaout) {
      diaout = el.erad(i);
      textio::write(CH_OUTPUT, L_DIAM, {2.0 * model::MM_PER_M * diaout});
    }
    textio::write(CH_OUTPUT, L_ELEM,
                  {model::MM_PER_M * el.epos(i), model::MM_PER_M * el.elen(i)});
  }

  // The echo: half lengths, then positions, eight to a record.
  double mm[model::MAXEL];
  for (int i = 1; i <= nelem; ++i) mm[i - 1] = model::MM_PER_M * el.elen(i);
  textio::write(CH_CONSOLE, L_ECHO, {Item::reals(mm, nelem)});
  for (int i = 1; i <= nelem; ++i) mm[i - 1] = model::MM_PER_M * el.epos(i);
  textio::write(CH_CONSOLE, L_ECHO, {Item::reals(mm, nelem)});

  const double gdbo = figures::gain_db(model::scalrs.gain);
  figures::write_summary(CH_OUTPUT, gdbo);
  if (in_place)
    textio::close(CH_OUTPUT);
  else
    place_temp(temp_st);
}

} // namespace yagi::optimiser
