// CALZ: the complex impedance matrix ZMAT of all unknowns of the stack, by
// the method of moments in Galerkin form for thin parallel wires. The
// diagonal block of every element and the block of every pair of elements
// (solver/element_blocks.cpp) are taken from the store of formed blocks
// where it holds them (solver/block_store.hpp), else formed and kept. A
// lumped loss resistance is added at every element's centre unknown; the
// upper triangle is a copy. ZMAT is packed with leading dimension NUNK:
// entry (q, p) at (q-1) + (p-1)*NUNK of the storage.
#include <cstdint>

#include "model/blocks.hpp"
#include "model/fpbits.hpp"
#include "solver/block_store.hpp"
#include "solver/element_blocks.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::solver {

using namespace yagi::model;

void calz() {
  runend::RoutineScope scope("CALZ");
  const int nt = scalrs.nt;
  if (nt > 28) {
    static const textio::Layout L(R"x((" TOO MANY TRIANGLES (CALZ)"))x");
    textio::write(textio::CH_CONSOLE, L, {});
    runend::stop();
  }

  const double k = scalrs.wavek;
  const FillConst fc = fill_constants(k);

  const int n = anthdr.nunk;
  const int nelt = eltab.nelt;
  if (nelt <= 0) return;
  YAGI_CHECK_INDEX(n == NSEG * nelt && n <= MAXUNK && nt == 8);

  open_block_store();
  std::uint64_t key[KEY_WORDS];
  key[0] = bits_of(k);
  for (int i = 1; i <= nelt; ++i) {
    const double dli = eltab.dlseg(i);
    const double arad = eltab.erad(i);
    const double seg = 4.0 * dli;
    key[1] = bits_of(dli);
    key[2] = bits_of(arad);

    // Diagonal block, lower triangle.
    key[3] = key[4] = key[5] = key[6] = SELF_TAG;
    unsigned slot = 0;
    std::uint64_t h = hash_of(key);
    const Cplx* sv = find_block(key, h, slot);
    Cplx fresh[9];
    if (sv == nullptr) {
      self_block(dli, arad, fc, fresh);
      keep_block(key, h, slot, fresh, 6);
      sv = fresh;
    }
    const int base = NSEG * (i - 1);
    int o = 0;
    for (int ia = 1; ia <= NSEG; ++ia) {
      Cplx* const col = zmat_col(base + ia);
      for (int ja = ia; ja <= NSEG; ++ja) col[base + ja - 1] = sv[o++];
    }

    // Loss resistance on the real part of the centre unknown's diagonal.
    const int c = base + 2;
    zmat(c, c).re = zmat(c, c).re + eltab.rloss(i);

    // Blocks with the later elements.
    for (int j2 = i + 1; j2 <= nelt; ++j2) {
      const double de = eltab.epos(i) - eltab.epos(j2);
      const double dy = eltab.yoff(i) - eltab.yoff(j2);
      const double rho2 = de * de + dy * dy;
      const double dlj = eltab.dlseg(j2);
      const double segj = 4.0 * dlj;
      const double zi0 = eltab.xoff(i) - (NSEG + 0.5) * seg;
      const double zj0 = eltab.xoff(j2) - (NSEG + 0.5) * segj;
      key[3] = bits_of(dlj);
      key[4] = bits_of(rho2);
      key[5] = bits_of(zi0);
      key[6] = bits_of(zj0);
      h = hash_of(key);
      const Cplx* pv = find_block(key, h, slot);
      if (pv == nullptr) {
        pair_block(dli, arad, dlj, rho2, zi0, zj0, fc, fresh);
        keep_block(key, h, slot, fresh, 9);
        pv = fresh;
      }
      const int basej = NSEG * (j2 - 1);
      o = 0;
      for (int ia = 1; ia <= NSEG; ++ia) {
        Cplx* const col = zmat_col(base + ia);
        for (int ja = 1; ja <= NSEG; ++ja) col[basej + ja - 1] = pv[o++];
      }
    }
  }

  // Upper triangle from the lower one: column j takes row j.
  for (int j = 2; j <= n; ++j) {
    Cplx* const cj = zmat_col(j);
    for (int q = 1; q < j; ++q) cj[q - 1] = zmat_col(q)[j - 1];
  }
}

} // namespace yagi::solver
