// The optimiser's design file WOQ.YAG in a directory where no new file may
// be created: an existing WOQ.YAG is rewritten there, a missing one is
// reported. As root the run is made as the unprivileged user, for whom
// the directory's mode holds.
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

// A directory in which no file may be created, holding a WOQ.YAG that may
// be written: every accepted step opens that existing file and rewrites it
// whole, so the optimisation runs to its stop rule (status 0) and leaves
// WOQ.YAG with its last design and nothing else new in the directory.
// Without a WOQ.YAG the first accepted step cannot create it, and the
// report names WOQ.YAG, the file that the run opens, on channel 8.
TEST(DesignFileInClosedDirectory, ExistingFileIsRewrittenMissingOneReported) {
  const bool as_nobody = ::geteuid() == 0; // root ignores the directory's mode
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "WOQ.YAG exists" : "no WOQ.YAG");
    RunDir d;
    write_inputs(d, antenna(3), 1, 0);
    if (existing) {
      spit(d / "WOQ.YAG", "an earlier design\r\n");
      ASSERT_EQ(::chmod((d / "WOQ.YAG").c_str(), 0666), 0);
    }
    const std::set<std::string> before = d.entries();
    if (as_nobody) d.give_to_nobody();
    ASSERT_EQ(::chmod(d.dir().c_str(), 0555), 0);
    const Result r = d.run(Stdout::File, as_nobody);
    ::chmod(d.dir().c_str(), 0755);
    ASSERT_FALSE(support::not_started(r.status))
        << "the program was not started: " << r.err;
    EXPECT_EQ(d.entries(), before);
    if (existing) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      const std::vector<std::string> w = file_records(d / "WOQ.YAG");
      ASSERT_EQ(w.size(), 8u);
      EXPECT_EQ(w[0].rfind("WOQ  1 STACKED AT 3.00m TO 50.0 Ohms.", 0), 0u);
      EXPECT_EQ(w.back().rfind("G=", 0), 0u);
    } else {
      EXPECT_EQ(r.status, 4);
      const std::string rep = flat(r.err);
      EXPECT_NE(rep.find(", File=WOQ.YAG, Unit=8 in GETOPT"), std::string::npos)
          << r.err;
      EXPECT_NE(rep.find("Called by RUV"), std::string::npos) << r.err;
    }
  }
}

} // namespace
