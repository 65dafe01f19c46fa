// The store of ZMAT blocks that CALZ has formed, found again by the bits of
// every input they are formed from: the copies of a stack share their
// blocks, and the optimiser's analyses, which move one parameter at a time,
// share all blocks that do not involve the moved element. A key is never
// "close enough": all seven inputs must be the same bits.
//
// The blocks are kept one after the other in the order they are formed,
// and found through a table of small slots: a run touches only as much of
// the store as it fills, not a page per block. When the store is full it
// starts afresh.
#pragma once

#include <cstdint>

#include "model/cplx.hpp"

namespace yagi::solver {

constexpr int STORE_SLOTS = 1024;               // a power of two
constexpr int STORE_FILL = STORE_SLOTS * 3 / 4; // emptied when this full
constexpr int KEY_WORDS = 7;

// Fills words 4 to 7 of a diagonal block's key (key[3..6]), where a block
// of two elements holds the second element's DLSEG, the squared distance
// between the two axes and the two elements' starting offsets: a NaN
// pattern, which no DLSEG can hold, so that no diagonal block's key is
// ever that of a block of two elements.
constexpr std::uint64_t SELF_TAG = 0x7ff8'5e1f'0000'0001ULL;

struct KeptBlock {
  std::uint64_t key[KEY_WORDS]{};
  model::Cplx val[9]{};
};

struct StoreSlot {
  std::uint32_t gen = 0; // in use when equal to the store's generation
  std::uint16_t tag = 0; // more bits of the key's hash
  std::uint16_t at = 0;  // index of the block in the store
};

// All zero at start (in .bss, untouched until a fill uses it): generation 0
// is "before the first fill", so no slot is in use until the first fill
// starts generation 1.
struct BlockStore {
  StoreSlot slot[STORE_SLOTS]{};
  KeptBlock kept[STORE_FILL]{};
  std::uint32_t cur = 0;
  int count = 0;
};
extern BlockStore block_store;

inline std::uint64_t hash_of(const std::uint64_t* key) {
  std::uint64_t h = key[1] * 0x9e37'79b9'7f4a'7c15ULL;
  for (int w = 2; w < KEY_WORDS; ++w)
    h = (h ^ key[w]) * 0x9e37'79b9'7f4a'7c15ULL;
  return h ^ key[0];
}

inline unsigned slot_of(std::uint64_t h) {
  return static_cast<unsigned>(h >> 40) & (STORE_SLOTS - 1);
}

inline std::uint16_t tag_of(std::uint64_t h) {
  return static_cast<std::uint16_t>(h >> 16);
}

// Before a fill looks for blocks: leaves "before the first fill".
inline void open_block_store() {
  if (block_store.cur == 0) block_store.cur = 1;
}

// The kept values for key (of hash h), or nullptr; slot receives where they
// belong.
inline const model::Cplx* find_block(const std::uint64_t* key,
                                     std::uint64_t h, unsigned& slot) {
  BlockStore& st = block_store;
  unsigned s = slot_of(h);
  const std::uint16_t tag = tag_of(h);
  while (st.slot[s].gen == st.cur) {
    if (st.slot[s].tag == tag) {
      const KeptBlock& e = st.kept[st.slot[s].at];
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

// Keeps the nv values v under key (of hash h) at the slot find_block gave.
void keep_block(const std::uint64_t* key, std::uint64_t h, unsigned slot,
                const model::Cplx* v, int nv);

} // namespace yagi::solver
