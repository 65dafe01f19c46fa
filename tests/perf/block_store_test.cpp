// The impedance matrix stays the same bits as the plain fill through a long
// run of fills that move one element at a time, change the frequency and
// come back to earlier antennas: more blocks than the store of formed
// blocks holds, so that it is emptied several times on the way and blocks
// formed before an emptying are asked for again after it. A lookup finds a
// kept block by every word of its key, not by its hash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crosscheck/ref_solver.hpp"
#include "perf_helpers.hpp"
#include "model/blocks.hpp"
#include "solver/block_store.hpp"
#include "solver/solver.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;

namespace {

using perf::same_bits;
using perf::set_freq;

// 20 elements: a reflector, a driven element and 18 directors.
void twenty_elements() {
  scalrs.nelem = 20;
  for (int i = 1; i <= 20; ++i) {
    eltab.epos(i) = i == 1 ? 0.0 : 0.38 + 0.42 * (i - 2);
    eltab.elen(i) = i == 1 ? 0.512 : 0.494 - 0.0025 * (i - 2);
    eltab.erad(i) = i <= 2 ? 0.005 : 0.004;
  }
  layout.nant = 1;
  layout.dist = 3.0;
  layout.xant(1) = layout.yant(1) = 0.0;
}

// The program's fill against the plain one; false at the first difference.
bool fill_matches(const std::string& what) {
  SCOPED_TRACE(what);
  yagi::solver::geom();
  yagi::solver::calz();
  const xcheck::Design d = perf::from_blocks();
  xcheck::Analysis a;
  xcheck::geometry(d, a);
  xcheck::impedance_matrix(d.wavek, a);
  for (int k = 0; k < a.nunk * a.nunk; ++k)
    if (!same_bits(zwork.zmat[k], a.zmat[k])) {
      ADD_FAILURE() << "ZMAT differs at flat position " << k + 1;
      return false;
    }
  return true;
}

} // namespace

TEST(BlockStore, FillsPastItsSizeKeepTheBits) {
  reset_blocks();
  twenty_elements();
  const std::vector<double> len0(eltab.elen.at(1), eltab.elen.at(21));
  const std::vector<double> pos0(eltab.epos.at(1), eltab.epos.at(21));
  // 210 blocks a new frequency, 20 a moved element: about 2,500 in all.
  for (int round = 0; round < 2; ++round) {
    for (double mhz : {144.0, 145.0, 146.0, 144.0}) {
      set_freq(mhz);
      ASSERT_TRUE(fill_matches("base at " + std::to_string(mhz)));
      for (int i = 1; i <= 20; ++i) {
        const bool length = (i + round) % 2 == 0 || i == 1;
        if (length)
          eltab.elen(i) = len0[i - 1] - 1e-5 * (round + 1);
        else
          eltab.epos(i) = pos0[i - 1] - 2e-5 * (round + 1);
        ASSERT_TRUE(fill_matches("element " + std::to_string(i) + " moved at " +
                                 std::to_string(mhz)));
        eltab.elen(i) = len0[i - 1];
        eltab.epos(i) = pos0[i - 1];
      }
    }
  }
}

// A key that differs from a kept one in a single word, looked up under the
// kept key's hash (and so at its slot, with its tag), is not found; the kept
// key itself is, with its values. The words are patterns that no fill forms,
// so the block kept here serves no other test.
TEST(BlockStore, LookupMissesAKeyThatDiffersInAnyWord) {
  using namespace yagi::solver;
  const std::uint64_t key[KEY_WORDS] = {0x7ff0'0000'0000'0abcULL, SELF_TAG + 1,
                                        3, 4, 5, 6, 7};
  const std::uint64_t h = hash_of(key);
  const Cplx v[9] = {{1.5, -2.5}, {3.0, 4.0}, {5.0, 6.0}, {7.0, 8.0}, {9.0, 10.0},
                     {11.0, 12.0}, {13.0, 14.0}, {15.0, 16.0}, {17.0, 18.0}};
  open_block_store();
  unsigned slot = 0;
  ASSERT_EQ(find_block(key, h, slot), nullptr);
  keep_block(key, h, slot, v, 9);
  for (int w = 0; w < KEY_WORDS; ++w) {
    std::uint64_t other[KEY_WORDS];
    std::memcpy(other, key, sizeof other);
    other[w] ^= 0x10;
    unsigned s = 0;
    EXPECT_EQ(find_block(other, h, s), nullptr) << "key word " << w;
  }
  const Cplx* found = find_block(key, h, slot);
  ASSERT_NE(found, nullptr);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(same_bits(found[i], v[i])) << i;
}
