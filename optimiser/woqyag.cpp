// The optimised antenna file WOQ.YAG and the dimension echo on the console.
// WOQ.YAG has the shape of INPUT.YAG: a header stating the stack and the
// merit values, the design frequency, the element count, the first
// diameter, a "Diameter" record wherever the diameter changes, one record
// of position and half length per element (mm), and the summary record.
// The file is the user's best design so far: it is rewritten so that it
// is always found whole, and a fault while a design is written leaves the
// one before intact (textio/file_rewrite.hpp).
#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "optimiser/optimiser.hpp"
#include "figures/figures.hpp"
#include "textio/file_rewrite.hpp"
#include "textio/records.hpp"

namespace yagi::optimiser {

namespace {
constexpr const char* WOQ_NAME = "WOQ.YAG";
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

  const textio::Rewrite rewrite = textio::open_rewrite(CH_OUTPUT, WOQ_NAME);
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
  textio::close_rewrite(CH_OUTPUT, WOQ_NAME, rewrite);
}

} // namespace yagi::optimiser
