// CALZ: the complex impedance matrix ZMAT of all unknowns of the stack, by
// the method of moments in Galerkin form for thin parallel wires. Every
// element carries three overlapping triangular currents over its eight
// sub-segments; an entry joins the vector-potential sum SA (triangle values
// times kernel) and the scalar-potential sum SB (slopes times kernel). The
// kernel is averaged over the sub-segments of the lower-numbered element and
// sampled at the sub-segment midpoints of the other. A lumped loss resistance
// is added at every element's centre unknown; the upper triangle is a copy.
// ZMAT is packed with leading dimension NUNK: entry (q, p) at
// (q-1) + (p-1)*NUNK of the storage.
//
// The kernel table of a pair of unequal elements is formed two values at a
// time (ber_pair, the very operations of BER in each lane) with the
// floating-point traps held. If that raises any flag the traps watch, or
// meets a domain that BER tests, the table is formed again one value at a
// time with the traps on, so that a fault is reported where the plain fill
// meets it.
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "model/blocks.hpp"
#include "solver/kernel.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::solver {

using namespace yagi::model;

Cplx self_value(double a, double h, double seg, const BerConst& bc) {
  const double k = bc.k;
  double sn, cs;
  textio::fsincos(k * a, sn, cs);
  const Cplx e{cs * bc.c8pi / h, -sn * bc.c8pi / h};
  const double a2 = a * a;
  const double rh = textio::fsqrt(h * h + a2);
  const double l = textio::flog((rh + h) * (rh + h) / a2);
  const double p = (2.0 * h * rh + l * a2) / 2.0;
  const double q = (h * h / 3.0 + a2) * seg;
  const double x0 = ((2.0 * seg - l * a) * a - p) * bc.hk2 + l;
  const double x1 =
      (l * a - seg) * k - (3.0 * p * a - q - (3.0 * seg - l * a) * a2) * bc.hk3;
  return cmul(Cplx{x0, x1}, e);
}

namespace {

inline Cplx kernel(double z, double rho2, double a2, double h,
                   const BerConst& bc) {
  const BerVal v = ber(z, rho2, a2, h, bc);
  return cmul(Cplx{v.x0, v.x1}, v.efac);
}

// SA*dli*dlj*ZFA + (SB/4)*ZFPHI
inline Cplx entry(Cplx sa, Cplx sb, double dli, double dlj, Cplx zfa,
                  Cplx zfphi) {
  return cadd(cmul(cscale(cscale(sa, dli), dlj), zfa),
              cmul(Cplx{sb.re / 4.0, sb.im / 4.0}, zfphi));
}

// The constants of one fill, all formed from the wave number.
struct FillConst {
  BerConst bc;
  Cplx zfa, zfphi;
};

// Diagonal block of an element (before its loss): the entries (IA, JA) for
// JA >= IA in the order (1,1) (1,2) (1,3) (2,2) (2,3) (3,3). A function of
// the wave number, DLSEG and the radius alone.
void self_block(double dli, double arad, const FillConst& fc, Cplx out[6]) {
  const double a2 = arad * arad;
  const double h = 2.0 * dli;
  const double seg = 4.0 * dli;
  // Self values P0..P7 at 0..7 sub-segment lengths along the element.
  Cplx psi[8];
  psi[0] = self_value(arad, h, seg, fc.bc);
  double zn = 0.0;
  for (int m = 2; m <= 8; ++m) {
    zn = zn + seg;
    psi[m - 1] = kernel(zn, 0.0, a2, h, fc.bc);
  }
  auto pp = [&psi](int x) { return psi[x < 0 ? -x : x]; };
  int o = 0;
  for (int ia = 1; ia <= NSEG; ++ia) {
    for (int ja = ia; ja <= NSEG; ++ja) {
      const int d = 2 * (ja - ia);
      Cplx sa = pp(d - 3);
      sa = cadd(sa, cscale(pp(d - 2), 6.0));
      sa = cadd(sa, cscale(pp(d - 1), 15.0));
      sa = cadd(sa, cscale(pp(d), 20.0));
      sa = cadd(sa, cscale(pp(d + 1), 15.0));
      sa = cadd(sa, cscale(pp(d + 2), 6.0));
      sa = cadd(sa, pp(d + 3));
      const Cplx p3 = pp(d - 3);
      Cplx sb{-p3.re, -p3.im};
      sb = csub(sb, cscale(pp(d - 2), 2.0));
      sb = cadd(sb, pp(d - 1));
      sb = cadd(sb, cscale(pp(d), 4.0));
      sb = cadd(sb, pp(d + 1));
      sb = csub(sb, cscale(pp(d + 2), 2.0));
      sb = csub(sb, pp(d + 3));
      out[o++] = entry(sa, sb, dli, dli, fc.zfa, fc.zfphi);
    }
  }
}

// The kernel table of a pair (kept out of the frame: every entry is written
// before it is read, and a local array of Cplx would be cleared each time).
constinit Cplx pair_psi[8 * 8];

#if defined(__SSE2__)
// 0 or at least 2^-900 in magnitude: sums of such numbers are 0 or normal.
inline bool plain_size(double x) {
  return x == 0.0 || std::fabs(x) >= 0x1p-900;
}

// Neither 0 nor normal.
inline bool subnormal(double x) {
  return x != 0.0 && std::fabs(x) < 0x1p-1022;
}

// The kernel table of a pair of unequal elements, two values at a time with
// the traps held (all exceptions masked, their flags cleared, the state put
// back after). True when it is the table the fill one value at a time gives
// without a fault: nothing gave up, no flag of invalid, division by zero,
// overflow or underflow was raised, and no denormal operand was met (with
// the traps on, an exactly subnormal result traps; held, it raises no
// flag, but the next operation that uses it raises the denormal flag), and
// no value of the table is subnormal.
bool pair_kernels_paired(double zi0, double zj0, double seg, double segj,
                         double rho2, double a2, double h, const FillConst& fc,
                         Cplx* psi) {
  constexpr int nt = 8;
  if (!plain_size(zi0) || !plain_size(zj0) || !plain_size(seg) ||
      !plain_size(segj))
    return false;
  const unsigned csr = _mm_getcsr();
  _mm_setcsr((csr | 0x1f80u) & ~0x3fu);
  bool ok = true;
  double zi = zi0;
  for (int is = 1; ok && is <= nt; ++is) {
    double zj = zj0;
    for (int js = 1; ok && js <= nt; js += 2) {
      double z[2];
      z[0] = zi - zj;
      zj = zj + segj;
      z[1] = zi - zj;
      zj = zj + segj;
      BerVal v[2];
      ok = ber_pair(z, rho2, a2, h, fc.bc, v);
      if (ok) {
        Cplx* const row = psi + (is - 1) * nt + js - 1;
        row[0] = cmul(Cplx{v[0].x0, v[0].x1}, v[0].efac);
        row[1] = cmul(Cplx{v[1].x0, v[1].x1}, v[1].efac);
      }
    }
    zi = zi + seg;
  }
  // Invalid, denormal operand, division by zero, overflow, underflow.
  const unsigned raised = _mm_getcsr() & 0x1fu;
  _mm_setcsr(csr);
  if (!ok || raised != 0) return false;
  for (int e = 0; e < nt * nt; ++e)
    if (subnormal(psi[e].re) || subnormal(psi[e].im)) return false;
  return true;
}
#endif

// Block of a pair: the entries (IA, JA), IA outer, of the lower-numbered
// element I (averaged: DLSEG dli, radius arad, first sample point zi0) and
// its partner (sampled: DLSEG dlj, first sample point zj0) at squared axis
// distance rho2.
void pair_block(double dli, double arad, double dlj, double rho2, double zi0,
                double zj0, const FillConst& fc, Cplx out[9]) {
  static constexpr double w[4] = {1.0, 3.0, 3.0, 1.0};
  static constexpr double s[4] = {1.0, 1.0, -1.0, -1.0};
  constexpr int nt = 8;
  const double a2 = arad * arad;
  const double h = 2.0 * dli;
  const double seg = 4.0 * dli;
  const double segj = 4.0 * dlj;
  Cplx* const psi = pair_psi;
  if (zi0 == zj0 && seg == segj) {
    // Both rows of sample points are the same numbers, so the axial
    // distance of (JS, IS) is the exact negative of that of (IS, JS), and
    // the kernel, which depends on |z| only, takes the same value.
    double zi = zi0;
    for (int is = 1; is <= nt; ++is) {
      double zj = zj0;
      for (int js = 1; js <= nt; ++js) {
        if (js >= is)
          psi[(is - 1) * nt + js - 1] = kernel(zi - zj, rho2, a2, h, fc.bc);
        else
          psi[(is - 1) * nt + js - 1] = psi[(js - 1) * nt + is - 1];
        zj = zj + segj;
      }
      zi = zi + seg;
    }
  } else {
#if defined(__SSE2__)
    const bool done =
        pair_kernels_paired(zi0, zj0, seg, segj, rho2, a2, h, fc, psi);
#else
    const bool done = false;
#endif
    double zi = zi0;
    for (int is = 1; !done && is <= nt; ++is) {
      double zj = zj0;
      for (int js = 1; js <= nt; ++js) {
        psi[(is - 1) * nt + js - 1] = kernel(zi - zj, rho2, a2, h, fc.bc);
        zj = zj + segj;
      }
      zi = zi + seg;
    }
  }
  int o = 0;
  for (int ia = 1; ia <= NSEG; ++ia) {
    for (int ja = 1; ja <= NSEG; ++ja) {
      Cplx sa{0.0, 0.0};
      Cplx sb{0.0, 0.0};
      for (int r = 0; r <= 3; ++r) {
        for (int cc = 0; cc <= 3; ++cc) {
          const Cplx v = psi[(2 * ia - 2 + r) * nt + 2 * ja - 2 + cc];
          sa = cadd(sa, cscale(v, w[r] * w[cc]));
          sb = cadd(sb, cscale(v, s[r] * s[cc]));
        }
      }
      out[o++] = entry(sa, sb, dli, dlj, fc.zfa, fc.zfphi);
    }
  }
}

// Blocks formed by earlier fills (and earlier in this one), found again by
// the bits of every input they are formed from: the copies of a stack share
// their blocks, and the optimiser's analyses, which move one parameter at a
// time, share all blocks that do not involve the moved element. A key is
// never "close enough": all seven inputs must be the same bits.
constexpr int STORE_SLOTS = 1024;             // a power of two
constexpr int STORE_FILL = STORE_SLOTS * 3 / 4; // emptied when this full
constexpr int KEY_WORDS = 7;

// The blocks are kept one after the other in the order they are formed, and
// found through a table of small slots: a run touches only as much of the
// store as it fills, not a page per block.
struct Kept {
  std::uint64_t key[KEY_WORDS]{};
  Cplx val[9]{};
};

struct Slot {
  std::uint32_t gen = 0; // in use when equal to the store's generation
  std::uint16_t tag = 0; // more bits of the key's hash
  std::uint16_t at = 0;  // index of the block in the store
};

// All zero at start (in .bss, untouched until a fill uses it): generation 0
// is "before the first fill", so no slot is in use until calz() starts
// generation 1.
struct BlockStore {
  Slot slot[STORE_SLOTS]{};
  Kept kept[STORE_FILL]{};
  std::uint32_t cur = 0;
  int count = 0;
};
constinit BlockStore store;

// Marks the second word of a diagonal block's key: a NaN pattern, which no
// DLSEG can hold.
constexpr std::uint64_t SELF_TAG = 0x7ff8'5e1f'0000'0001ULL;

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

inline std::uint64_t hash_of(const std::uint64_t* key) {
  std::uint64_t h = key[1] * 0x9e37'79b9'7f4a'7c15ULL;
  for (int w = 2; w < KEY_WORDS; ++w) h = (h ^ key[w]) * 0x9e37'79b9'7f4a'7c15ULL;
  return h ^ key[0];
}

inline unsigned slot_of(std::uint64_t h) {
  return static_cast<unsigned>(h >> 40) & (STORE_SLOTS - 1);
}

inline std::uint16_t tag_of(std::uint64_t h) {
  return static_cast<std::uint16_t>(h >> 16);
}

// The kept values for key, or nullptr; slot receives where they belong.
inline const Cplx* find(const std::uint64_t* key, std::uint64_t h,
                        unsigned& slot) {
  unsigned s = slot_of(h);
  const std::uint16_t tag = tag_of(h);
  while (store.slot[s].gen == store.cur) {
    if (store.slot[s].tag == tag) {
      const Kept& e = store.kept[store.slot[s].at];
      const std::uint64_t* k = e.key;
      if (((k[0] ^ key[0]) | (k[1] ^ key[1]) | (k[2] ^ key[2]) |
           (k[3] ^ key[3]) | (k[4] ^ key[4]) | (k[5] ^ key[5]) |
           (k[6] ^ key[6])) == 0)
        return e.val;
    }
    s = (s + 1) & (STORE_SLOTS - 1);
  }
  slot = s;
  return nullptr;
}

inline void keep(const std::uint64_t* key, std::uint64_t h, unsigned slot,
                 const Cplx* v, int nv) {
  if (store.count >= STORE_FILL) {
    // Start afresh; the slot found is then as good as any.
    if (++store.cur == 0) {
      for (auto& e : store.slot) e.gen = 0;
      store.cur = 1;
    }
    store.count = 0;
    slot = slot_of(h);
  }
  Kept& e = store.kept[store.count];
  for (int w = 0; w < KEY_WORDS; ++w) e.key[w] = key[w];
  for (int i = 0; i < nv; ++i) e.val[i] = v[i];
  store.slot[slot] = Slot{store.cur, tag_of(h),
                          static_cast<std::uint16_t>(store.count)};
  ++store.count;
}

} // namespace

void calz() {
  textio::RoutineScope scope("CALZ");
  const int nt = scalrs.nt;
  if (nt > 28) {
    static const textio::Layout L(R"x((" TOO MANY TRIANGLES (CALZ)"))x");
    textio::write(textio::CH_CONSOLE, L, {});
    textio::stop();
  }

  const double k = scalrs.wavek;
  const double eta = 376.730712890625;
  FillConst fc;
  fc.bc.k = k;
  fc.bc.c8pi = 0.125 / PI;
  fc.bc.c4pi = 0.25 / PI;
  fc.zfa = Cplx{0.0, k * eta};    // j k ETA
  fc.zfphi = Cplx{0.0, -eta / k}; // -j ETA / k
  fc.bc.hk2 = k * k / 2.0;
  fc.bc.hk3 = fc.bc.hk2 * k / 3.0;

  const int n = anthdr.nunk;
  const int nelt = eltab.nelt;
  if (nelt <= 0) return;
  YAGI_CHECK_INDEX(n == NSEG * nelt && n <= MAXUNK && nt == 8);
  Cplx* const z = zwork.zmat.data();
  auto at = [z, n](int q, int p) -> Cplx& {
    return z[(q - 1) + static_cast<long>(p - 1) * n];
  };

  if (store.cur == 0) store.cur = 1;
  std::uint64_t key[KEY_WORDS];
  key[0] = bits(k);
  for (int i = 1; i <= nelt; ++i) {
    const double dli = eltab.dlseg(i);
    const double arad = eltab.erad(i);
    const double seg = 4.0 * dli;
    key[1] = bits(dli);
    key[2] = bits(arad);

    // Diagonal block, lower triangle.
    key[3] = key[4] = key[5] = key[6] = SELF_TAG;
    unsigned slot = 0;
    std::uint64_t h = hash_of(key);
    const Cplx* sv = find(key, h, slot);
    Cplx fresh[9];
    if (sv == nullptr) {
      self_block(dli, arad, fc, fresh);
      keep(key, h, slot, fresh, 6);
      sv = fresh;
    }
    const int base = NSEG * (i - 1);
    int o = 0;
    for (int ia = 1; ia <= NSEG; ++ia)
      for (int ja = ia; ja <= NSEG; ++ja) at(base + ja, base + ia) = sv[o++];

    // Loss resistance on the real part of the centre unknown's diagonal.
    const int c = base + 2;
    at(c, c).re = at(c, c).re + eltab.rloss(i);

    // Blocks with the later elements.
    for (int j2 = i + 1; j2 <= nelt; ++j2) {
      const double de = eltab.epos(i) - eltab.epos(j2);
      const double dy = eltab.yoff(i) - eltab.yoff(j2);
      const double rho2 = de * de + dy * dy;
      const double dlj = eltab.dlseg(j2);
      const double segj = 4.0 * dlj;
      const double zi0 = eltab.xoff(i) - (NSEG + 0.5) * seg;
      const double zj0 = eltab.xoff(j2) - (NSEG + 0.5) * segj;
      key[3] = bits(dlj);
      key[4] = bits(rho2);
      key[5] = bits(zi0);
      key[6] = bits(zj0);
      h = hash_of(key);
      const Cplx* pv = find(key, h, slot);
      if (pv == nullptr) {
        pair_block(dli, arad, dlj, rho2, zi0, zj0, fc, fresh);
        keep(key, h, slot, fresh, 9);
        pv = fresh;
      }
      const int basej = NSEG * (j2 - 1);
      o = 0;
      for (int ia = 1; ia <= NSEG; ++ia)
        for (int ja = 1; ja <= NSEG; ++ja) at(basej + ja, base + ia) = pv[o++];
    }
  }

  // Upper triangle from the lower one.
  for (int j = 2; j <= n; ++j)
    for (int q = 1; q < j; ++q) at(q, j) = at(j, q);
}

} // namespace yagi::solver
