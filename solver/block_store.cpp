// The store of the ZMAT blocks that CALZ has formed, and the keeping of a
// new block in it (emptying it first when it is full).
#include "solver/block_store.hpp"

namespace yagi::solver {

constinit BlockStore block_store;

void keep_block(const std::uint64_t* key, std::uint64_t h, unsigned slot,
                const model::Cplx* v, int nv) {
  BlockStore& st = block_store;
  if (st.count >= STORE_FILL) {
    // Start afresh; the slot found is then as good as any.
    if (++st.cur == 0) {
      for (auto& e : st.slot) e.gen = 0;
      st.cur = 1;
    }
    st.count = 0;
    slot = slot_of(h);
  }
  KeptBlock& e = st.kept[st.count];
  for (int w = 0; w < KEY_WORDS; ++w) e.key[w] = key[w];
  for (int i = 0; i < nv; ++i) e.val[i] = v[i];
  st.slot[slot] = StoreSlot{st.cur, tag_of(h),
                            static_cast<std::uint16_t>(st.count)};
  ++st.count;
}

} // namespace yagi::solver
