// PLACEHOLDER main program.
#include "app/ruv.hpp"

#include "textio/fault.hpp"

namespace yagi::app {

void ruv() { textio::stop(); }

} // namespace yagi::app
