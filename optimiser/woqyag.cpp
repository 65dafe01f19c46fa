// The optimised antenna file WOQ.YAG and the dimension echo on the console.
// WOQ.YAG has the shape of INPUT.YAG: a header stating the stack and the
// merit values, the design frequency, the element count, the first
// diameter, a "Diameter" record wherever the diameter changes, one record
// of position and half length per element (mm), and the summary record.
// The file is the user's best design so far, so a new one is written
// beside it and put in its place only once it is complete and closed: an
// interruption or fault while writing leaves the previous design intact.
// The two files change places in one step and the old design is then
// removed (on ext4 this avoids the write-out that renaming over an existing
// file starts, thousands of times in a run); where the exchange is not
// available, the new file is renamed over the old one.
// A WOQ.YAG that exists but may not be written to is written in place, so
// that the run ends on the failed write as it would for any output file;
// so is an existing WOQ.YAG in a directory where no new file may be
// created. When neither file can be had, the report names WOQ.YAG.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "runs/report.hpp"
#include "textio/fault.hpp"
#include "textio/records.hpp"

namespace yagi::optimiser {

namespace {
constexpr const char* WOQ_NAME = "WOQ.YAG";
constexpr const char* WOQ_TEMP = "WOQ.YAG.tmp";

// True when WOQ.YAG exists but cannot be opened for writing.
bool exists_unwritable() {
  const int fd = ::open(WOQ_NAME, O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno != ENOENT;
}

// True when the file beside WOQ.YAG can be created (or opened) for writing.
bool temp_creatable() {
  const int fd = ::open(WOQ_TEMP, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Puts the complete new file in place of WOQ.YAG.
bool replace_woq() {
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, WOQ_TEMP, AT_FDCWD, WOQ_NAME, RENAME_EXCHANGE) ==
      0) {
    ::unlink(WOQ_TEMP); // now the previous design
    return true;
  }
#endif
  return std::rename(WOQ_TEMP, WOQ_NAME) == 0;
}

} // namespace

void woqyag() {
  using namespace textio;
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
  const bool in_place = exists_unwritable() || !temp_creatable();
  open(CH_OUTPUT, in_place ? WOQ_NAME : WOQ_TEMP, false);
  write(CH_OUTPUT, L_HEAD,
        {model::layout.nant, model::layout.dist, w.znom, w.effwei, w.zwei,
         w.bkwei, w.xzwei});
  runs::write_dimension_head(CH_OUTPUT);
  double diaout = el.erad(1);
  for (int i = 1; i <= nelem; ++i) {
    if (el.erad(i) != diaout) {
      diaout = el.erad(i);
      write(CH_OUTPUT, L_DIAM, {2000.0 * diaout});
    }
    write(CH_OUTPUT, L_ELEM, {1000.0 * el.epos(i), 1000.0 * el.elen(i)});
  }

  // The echo: half lengths, then positions, eight to a record.
  double mm[model::MAXEL];
  for (int i = 1; i <= nelem; ++i) mm[i - 1] = 1000.0 * el.elen(i);
  write(CH_CONSOLE, L_ECHO, {Item::reals(mm, nelem)});
  for (int i = 1; i <= nelem; ++i) mm[i - 1] = 1000.0 * el.epos(i);
  write(CH_CONSOLE, L_ECHO, {Item::reals(mm, nelem)});

  const double gdbo = runs::gain_db(model::scalrs.gain);
  runs::write_summary(CH_OUTPUT, gdbo);
  close(CH_OUTPUT);
  if (!in_place && !replace_woq()) fault(FaultKind::WriteFailed);
}

} // namespace yagi::optimiser
