// The one instance of the optimiser's work area, zero at program start.
#include "optimiser/optwrk.hpp"

namespace yagi::optimiser {

Optwrk optwrk;

} // namespace yagi::optimiser
