// Fixed-capacity arrays with 1-based indices (or indices from a chosen
// first one), matrices stored column by column. Indices are checked when
// YAGI_BOUNDS_CHECK is defined (tests and debug builds).
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>

#if defined(YAGI_BOUNDS_CHECK)
#define YAGI_CHECK_INDEX(cond)                                                 \
  do {                                                                         \
    if (!(cond)) ::yagi::model::index_failure(__FILE__, __LINE__, #cond);      \
  } while (0)
#else
#define YAGI_CHECK_INDEX(cond) ((void)0)
#endif

namespace yagi::model {

[[noreturn]] inline void index_failure(const char* file, int line,
                                       const char* cond) {
  std::fprintf(stderr, "internal index out of range at %s:%d: %s\n", file,
               line, cond);
  std::abort();
}

// Vector of N values with indices First..First+N-1.
template <typename T, int N, int First = 1> struct Vec {
  std::array<T, N> data{};

  T& operator()(int i) {
    YAGI_CHECK_INDEX(i >= First && i < First + N);
    return data[static_cast<unsigned>(i - First)];
  }
  const T& operator()(int i) const {
    YAGI_CHECK_INDEX(i >= First && i < First + N);
    return data[static_cast<unsigned>(i - First)];
  }
  // Address of element i, for passing a run of elements on (i may be one
  // past the end).
  T* at(int i) {
    YAGI_CHECK_INDEX(i >= First && i <= First + N);
    return data.data() + (i - First);
  }
  static constexpr int first = First;
  static constexpr int size = N;
};

// Matrix of Rows x Cols values stored column by column with leading
// dimension Rows; rows are 1-based, columns start at FirstCol.
template <typename T, int Rows, int Cols, int FirstCol = 1> struct Mat {
  std::array<T, static_cast<std::size_t>(Rows) * Cols> data{};

  T& operator()(int i, int j) {
    YAGI_CHECK_INDEX(i >= 1 && i <= Rows && j >= FirstCol &&
                     j < FirstCol + Cols);
    return data[static_cast<unsigned>((j - FirstCol) * Rows + (i - 1))];
  }
  const T& operator()(int i, int j) const {
    YAGI_CHECK_INDEX(i >= 1 && i <= Rows && j >= FirstCol &&
                     j < FirstCol + Cols);
    return data[static_cast<unsigned>((j - FirstCol) * Rows + (i - 1))];
  }
  // Address of column j, row 1.
  T* col(int j) {
    YAGI_CHECK_INDEX(j >= FirstCol && j < FirstCol + Cols);
    return data.data() + static_cast<unsigned>((j - FirstCol) * Rows);
  }
  static constexpr int rows = Rows;
  static constexpr int cols = Cols;
};

} // namespace yagi::model
