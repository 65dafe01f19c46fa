// The one instance of each shared block, zero at program start.
#include "model/blocks.hpp"

namespace yagi::model {

Eltab eltab;
Layout layout;
Feeds feeds;
Zwork zwork;
Anthdr anthdr;
Scalrs scalrs;
Patres patres;
Weight weight;

// For the harnesses (declared for them in textio/harness_hooks.hpp).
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
