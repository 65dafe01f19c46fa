// Exchange blocks of PATT and ROW: the direction cosine CTH to evaluate and
// the far-field sum FSUM that ROW forms for it.
#pragma once

#include "model/cplx.hpp"

namespace yagi::solver {

struct Dircos {
  double cth = 0;
};

struct Farsum {
  model::Cplx fsum{};
};

extern Dircos dircos;
extern Farsum farsum;

} // namespace yagi::solver
