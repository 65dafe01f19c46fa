// The one instance of each shared block, zero at program start.
#include "model/blocks.hpp"
#include "model/harness_hooks.hpp"

namespace yagi::model {

Eltab eltab;
Layout layout;
Feeds feeds;
Zwork zwork;
Anthdr anthdr;
Scalrs scalrs;
Patres patres;
Weight weight;

// For the harnesses.
void reset_blocks() {
  eltab = Eltab{};
  layout = Layout{};
  feeds = Feeds{};
  zwork = Zwork{};
  anthdr = Anthdr{};
  scalrs = Scalrs{};
  patres = Patres{};
  weight = Weight{};
}

} // namespace yagi::model
