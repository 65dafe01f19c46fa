// Complex values as pairs of doubles, real part first, with the arithmetic
// written out so that every result is the same on every build:
// products as (ac - bd) + j(ad + bc), no fused multiply-add.
// Division, modulus and the checked functions live in runend/fpmath.hpp.
#pragma once

namespace yagi::model {

struct Cplx {
  double re = 0.0;
  double im = 0.0;
};

inline Cplx cadd(Cplx a, Cplx b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx csub(Cplx a, Cplx b) { return {a.re - b.re, a.im - b.im}; }
inline Cplx cmul(Cplx a, Cplx b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// Complex times real: both parts multiplied by the real.
inline Cplx cscale(Cplx a, double s) { return {a.re * s, a.im * s}; }

inline bool operator==(Cplx a, Cplx b) { return a.re == b.re && a.im == b.im; }

} // namespace yagi::model
