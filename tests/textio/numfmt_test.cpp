// Number fields of the record layer: writing Iw, Fw.d and free-form reals,
// reading Iw and Fw.d fields.
#include <gtest/gtest.h>

#include <string>

#include "textio/numfmt.hpp"

namespace yagi::textio {
namespace {

std::string f(int w, int d, double v) {
  std::string s(w, '?');
  format_f(s.data(), w, d, v);
  return s;
}

TEST(FormatF, WorkedExamples) {
  EXPECT_EQ(f(8, 3, 0.5), "   0.500");
  EXPECT_EQ(f(5, 2, 2.675), " 2.67");
}

} // namespace
} // namespace yagi::textio
