// Micro-benchmarks of the field solver: the kernel in both forms, the matrix
// fill, the inversion and whole analyses of 3-, 10- and 20-element antennas
// and of the 108-unknown stack, the pattern weights of 1, 4 and 18 antennas,
// and an arithmetic floor for the inversion: a plain loop of as many complex
// multiply-subtracts, N^2*(N-1), over a matrix of the same size (and the
// same loop with AVX, two complex values per instruction).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "bench/bench_antennas.hpp"
#include "model/blocks.hpp"
#include "solver/element_blocks.hpp"
#include "solver/kernel.hpp"
#include "solver/solver.hpp"

namespace {

using namespace yagi::model;
namespace solver = yagi::solver;
namespace bench = yagi::bench;

using Setup = void (*)();

struct Case {
  const char* name;
  Setup setup;
};

const Case CASES[] = {
    {"3el", bench::three_element},
    {"10el", bench::ten_element},
    {"20el", bench::twenty_element},
    {"stack18x2", bench::stack_18x2},
};

// The kernel constants of a matrix fill at 144.3 MHz.
solver::BerConst ber_const() {
  bench::set_freq(144.3);
  return solver::fill_constants(scalrs.wavek).bc;
}

// One kernel value near the sub-segment (h/R about 0.5: closed form) and one
// far from it (h/R about 0.06: series).
void BM_BerNear(benchmark::State& st) {
  const solver::BerConst bc = ber_const();
  double z = 0.128, rho2 = 0.0, a2 = 1.6e-5, h = 0.0625;
  for (auto _ : st) {
    benchmark::DoNotOptimize(z);
    benchmark::DoNotOptimize(rho2);
    solver::BerVal v = solver::ber(z, rho2, a2, h, bc);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_BerNear);

void BM_BerFar(benchmark::State& st) {
  const solver::BerConst bc = ber_const();
  double z = 1.0, rho2 = 0.16, a2 = 1.6e-5, h = 0.0625;
  for (auto _ : st) {
    benchmark::DoNotOptimize(z);
    benchmark::DoNotOptimize(rho2);
    solver::BerVal v = solver::ber(z, rho2, a2, h, bc);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_BerFar);

void BM_Calz(benchmark::State& st) {
  const Case& c = CASES[st.range(0)];
  c.setup();
  solver::geom();
  for (auto _ : st) {
    solver::calz();
    benchmark::ClobberMemory();
  }
  st.SetLabel(c.name);
}
BENCHMARK(BM_Calz)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The matrix is filled once and copied back before every inversion; the
// copy (at most 108*108 complex values) is part of the time.
void BM_Lineq(benchmark::State& st) {
  const Case& c = CASES[st.range(0)];
  c.setup();
  solver::geom();
  solver::calz();
  const int n = anthdr.nunk;
  const std::vector<Cplx> a(zwork.zmat.begin(), zwork.zmat.begin() + n * n);
  for (auto _ : st) {
    std::copy(a.begin(), a.end(), zwork.zmat.begin());
    solver::lineq();
    benchmark::ClobberMemory();
  }
  st.SetLabel(c.name);
  st.SetItemsProcessed(st.iterations() * int64_t(n) * n * (n - 1));
}
BENCHMARK(BM_Lineq)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The floor: for each of N steps, N-1 columns each get N complex
// multiply-subtracts, the same count as the inversion's elimination, over an
// N x N matrix, with the same complex product. The multipliers are small so
// that the values stay bounded.
void BM_LineqFloor(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  std::vector<Cplx> a(static_cast<size_t>(n) * n), f(n);
  for (int i = 0; i < n * n; ++i) a[i] = Cplx{1.0 + 1e-3 * i, 0.5 - 1e-4 * i};
  for (int i = 0; i < n; ++i) f[i] = Cplx{1e-3 / (1 + i), -2e-3 / (2 + i)};
  for (auto _ : st) {
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        if (j == k) continue;
        Cplx* const cj = a.data() + static_cast<size_t>(j) * n;
        const Cplx akj = cj[k];
        for (int i = 0; i < n; ++i) cj[i] = csub(cj[i], cmul(f[i], akj));
      }
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(a.data());
  st.SetItemsProcessed(st.iterations() * int64_t(n) * n * (n - 1));
}
BENCHMARK(BM_LineqFloor)->Arg(9)->Arg(30)->Arg(60)->Arg(108)
    ->Unit(benchmark::kMicrosecond);

#if defined(__x86_64__) && defined(__GNUC__)
// The same floor with two complex multiply-subtracts per AVX instruction,
// as the inversion's column update does them on such processors.
__attribute__((target("avx"))) void floor_avx(Cplx* a, const Cplx* f, int n) {
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) {
      if (j == k) continue;
      Cplx* const cj = a + static_cast<size_t>(j) * n;
      const __m256d ar = _mm256_set1_pd(cj[k].re);
      const __m256d ai = _mm256_set1_pd(cj[k].im);
      const Cplx akj = cj[k];
      int i = 0;
      for (; i + 2 <= n; i += 2) {
        const __m256d x = _mm256_loadu_pd(&f[i].re);
        const __m256d p = _mm256_mul_pd(x, ar);
        const __m256d q = _mm256_mul_pd(_mm256_permute_pd(x, 0b0101), ai);
        const __m256d c = _mm256_loadu_pd(&cj[i].re);
        _mm256_storeu_pd(&cj[i].re, _mm256_sub_pd(c, _mm256_addsub_pd(p, q)));
      }
      for (; i < n; ++i) cj[i] = csub(cj[i], cmul(f[i], akj));
    }
  }
}

void BM_LineqFloorAvx(benchmark::State& st) {
  if (!__builtin_cpu_supports("avx")) {
    st.SkipWithError("no AVX");
    return;
  }
  const int n = static_cast<int>(st.range(0));
  std::vector<Cplx> a(static_cast<size_t>(n) * n), f(n);
  for (int i = 0; i < n * n; ++i) a[i] = Cplx{1.0 + 1e-3 * i, 0.5 - 1e-4 * i};
  for (int i = 0; i < n; ++i) f[i] = Cplx{1e-3 / (1 + i), -2e-3 / (2 + i)};
  for (auto _ : st) {
    floor_avx(a.data(), f.data(), n);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(a.data());
  st.SetItemsProcessed(st.iterations() * int64_t(n) * n * (n - 1));
}
BENCHMARK(BM_LineqFloorAvx)->Arg(9)->Arg(30)->Arg(60)->Arg(108)
    ->Unit(benchmark::kMicrosecond);
#endif

// Moves every half length and every position but the first by a tiny
// amount that differs at every call, as a trial step of the optimiser does:
// nothing that an earlier analysis formed for antenna 1 can be used again.
struct Mover {
  double len[MAXEL], pos[MAXEL];
  int nelem = 0;
  long step = 0;
  Mover() {
    nelem = scalrs.nelem;
    for (int i = 1; i <= nelem; ++i) {
      len[i - 1] = eltab.elen(i);
      pos[i - 1] = eltab.epos(i);
    }
  }
  void move() {
    const double f = 1.0 + 1e-12 * static_cast<double>(++step % 1000000 + 1);
    for (int i = 1; i <= nelem; ++i) {
      eltab.elen(i) = len[i - 1] * f;
      if (i > 1) eltab.epos(i) = pos[i - 1] * f;
    }
  }
};

void BM_CalzMoved(benchmark::State& st) {
  const Case& c = CASES[st.range(0)];
  c.setup();
  Mover m;
  for (auto _ : st) {
    m.move();
    solver::geom();
    solver::calz();
    benchmark::ClobberMemory();
  }
  st.SetLabel(std::string(c.name) + " moved");
}
BENCHMARK(BM_CalzMoved)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One whole analysis (GEOM, CALZ, LINEQ, PATT) after the weights.
void BM_Yagber(benchmark::State& st) {
  const Case& c = CASES[st.range(0)];
  c.setup();
  solver::weical();
  for (auto _ : st) {
    solver::yagber();
    benchmark::ClobberMemory();
  }
  st.SetLabel(c.name);
}
BENCHMARK(BM_Yagber)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The same with antenna 1 moved before every analysis (see Mover).
void BM_YagberMoved(benchmark::State& st) {
  const Case& c = CASES[st.range(0)];
  c.setup();
  solver::weical();
  Mover m;
  for (auto _ : st) {
    m.move();
    solver::yagber();
    benchmark::ClobberMemory();
  }
  st.SetLabel(std::string(c.name) + " moved");
}
BENCHMARK(BM_YagberMoved)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Pattern weights of 1 antenna, of 4 antennas on a 2 x 2 grid (offsets on
// both axes) and of the column of 18.
void BM_Weical(benchmark::State& st) {
  const int nant = static_cast<int>(st.range(0));
  bench::ten_element();
  if (nant == 4) {
    layout.nant = 4;
    layout.dist = 1.8;
    const double x[] = {0.0, 1.0, 0.0, 1.0}, y[] = {0.0, 0.0, 1.0, 1.0};
    for (int k = 1; k <= 4; ++k) {
      layout.xant(k) = x[k - 1];
      layout.yant(k) = y[k - 1];
    }
  } else {
    bench::set_column(nant, 1.6);
  }
  // The weights of the last call are kept with their inputs: the offset of
  // antenna 1 alternates between +0 and -0 (the same weights, other bits),
  // so that every call forms them.
  bool neg = false;
  for (auto _ : st) {
    neg = !neg;
    layout.xant(1) = neg ? -0.0 : 0.0;
    solver::weical();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Weical)->Arg(1)->Arg(4)->Arg(18)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
