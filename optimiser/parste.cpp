// PARSTE: moves the design of antenna 1 along one search direction. The
// design parameters are the half lengths ELEN(1..NELEM) followed by the
// positions EPOS(2..NELEM); parameter k moves by
// ((AMUL * PDIR(k,0)) * PDIR(k,JDIR)) * SCAL(JDIR), added to its value.
// Nothing is saved: a move is taken back by the opposite call.
#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "runend/fault.hpp"

namespace yagi::optimiser {

void parste(int jdir, double amul) {
  runend::RoutineScope scope("PARSTE");
  auto& el = model::eltab;
  const auto& pdir = optwrk.pdir;
  const double w = optwrk.scal(jdir);
  const int nelem = model::scalrs.nelem;
  int k = 0;
  for (int i = 1; i <= nelem; ++i) {
    ++k;
    el.elen(i) = el.elen(i) + ((amul * pdir(k, 0)) * pdir(k, jdir)) * w;
  }
  for (int i = 2; i <= nelem; ++i) {
    ++k;
    el.epos(i) = el.epos(i) + ((amul * pdir(k, 0)) * pdir(k, jdir)) * w;
  }
}

} // namespace yagi::optimiser
