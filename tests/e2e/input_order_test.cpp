// Whole-program runs: the input files are read in their fixed order and a
// run that ends in one of them opens none of the later ones (so none of
// them is created).
#include <string>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

const std::string kInput =
    "3 element test antenna\r\n14.0 14.175 14.35 MHZ\r\n"
    "3 ELEMENTS MILLIMETERS\r\nDIAMETER 20\r\n0 5300\r\n"
    "2000 5000               CO DRIVEN ELEMENT\r\n4500 4700\r\n";

constexpr const char* kNone = nullptr; // a file left out of the directory

// INPUT.YAG, then CONFIG.DAT, then WEIGHTS.DAT, then MODE.DAT: a run that
// ends while reading one of them never opens the next, so a missing later
// file is not created by it. A file the run opened and found missing stays
// behind, empty.
TEST(InputOrder, ARunEndingInOneFileOpensNoneOfTheNext) {
  struct Case {
    const char* name;
    const char *input, *config, *weights;
    int status;
    std::string console;   // the whole console
    const char* report;    // a part of the report, line breaks removed
    const char* created;   // the one file that the run created empty
  } cases[] = {
      {"INPUT.YAG missing", kNone, kNone, kNone, 0,
       "\r\nINPUT.YAG NOT FOUND\r\n", "", kNone},
      {"input error in INPUT.YAG",
       "T\r\n14.0 MHX\r\n2 ELEMENTS MILLIMETERS\r\n", kNone, kNone, 0,
       "\r\nT" + std::string(78, ' ') + "\r\nINPUT ERROR MHX" +
           std::string(72, ' ') + "\r\n",
       "", kNone},
      {"too many elements in INPUT.YAG",
       "T\r\n14 MHZ\r\n46 ELEMENTS INCHES\r\n", kNone, kNone, 0,
       "\r\nT" + std::string(78, ' ') +
           "\r\nFREQUENCIES:  14.00000   0.00000   0.00000"
           "\r\nTOO MANY ELEMENTS\r\n",
       "", kNone},
      {"CONFIG.DAT missing", kInput.c_str(), kNone, kNone, 4,
       ECHO_3EL + "\r\n",
       "End of file, File=CONFIG.DAT, Unit=5, Record=1, Position=0 in INYAG",
       "CONFIG.DAT"},
      {"too many antennas in CONFIG.DAT", kInput.c_str(),
       "   37   1.00000\r\n", kNone, 0,
       ECHO_3EL +
           "\r\nTOO MANY ANTENNAS IN CONFIG.DAT (AT MOST 36)\r\n",
       "", kNone},
      {"WEIGHTS.DAT missing", kInput.c_str(), CONFIG_OF_ONE.c_str(), kNone, 4,
       ECHO_3EL + "\r\n",
       "End of file, File=WEIGHTS.DAT, Unit=5, Record=1, Position=0 in INYAG",
       "WEIGHTS.DAT"},
      {"letter in WEIGHTS.DAT", kInput.c_str(), CONFIG_OF_ONE.c_str(),
       "    1.0000    0.1X00\r\n", 4,
       ECHO_3EL + "\r\n",
       "Invalid number, File=WEIGHTS.DAT, Unit=5, Record=1, Position=18 in INYAG",
       kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir d;
    const char* given[] = {c.input, c.config, c.weights};
    const char* names[] = {"INPUT.YAG", "CONFIG.DAT", "WEIGHTS.DAT"};
    for (int i = 0; i < 3; ++i)
      if (given[i]) spit(d / names[i], given[i]);
    const Result r = d.run();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.console);
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(flat(r.err).find(c.report), std::string::npos) << r.err;
      EXPECT_NE(flat(r.err).find("Called by RUV"), std::string::npos) << r.err;
    }
    const char* all[] = {"INPUT.YAG", "CONFIG.DAT", "WEIGHTS.DAT", "MODE.DAT"};
    for (int i = 0; i < 4; ++i) {
      const bool given_file = i < 3 && given[i] != nullptr;
      const bool made = c.created && std::string(all[i]) == c.created;
      EXPECT_EQ(fs::exists(d / all[i]), given_file || made) << all[i];
      if (made) {
        EXPECT_EQ(fs::file_size(d / all[i]), 0u) << all[i];
      }
    }
    for (const char* f : {"PATTERN.DAT", "STACK.DAT", "FREQ.DAT", "WOQ.YAG"})
      EXPECT_FALSE(fs::exists(d / f)) << f;
  }
}

} // namespace
