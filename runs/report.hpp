// Transitional: the derived figures moved to figures/figures.hpp. Kept
// only until the last file that includes this one is switched over.
#pragma once

#include "figures/figures.hpp"

namespace yagi::runs {
using namespace yagi::figures;
} // namespace yagi::runs
