// Opening and closing files: a missing file created empty (or reported to a
// caller that asked for an existing one), an existing file left as it is by
// the open and emptied only by its first record, CR LF line ends, a file
// that can be neither opened nor created, and a name that is a directory.
#include "textio_util.hpp"

#include <sys/stat.h>

#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::exists;
using textio_test::TextioTest;

class Files : public TextioTest {};

TEST_F(Files, MissingFileIsCreatedEmptyAndStays) {
  ASSERT_FALSE(exists("NEW.DAT"));
  EXPECT_TRUE(open(CH_INPUT, "NEW.DAT", false));
  EXPECT_TRUE(exists("NEW.DAT"));
  close(CH_INPUT);
  EXPECT_TRUE(exists("NEW.DAT"));
  EXPECT_EQ(file("NEW.DAT"), "");
}

TEST_F(Files, MissingFileThatMustExistIsReportedNotCreated) {
  EXPECT_FALSE(open(CH_INPUT, "INPUT.YAG", true));
  EXPECT_FALSE(exists("INPUT.YAG"));
  EXPECT_FALSE(open(CH_INPUT, "nodir/INPUT.YAG", true));
}

TEST_F(Files, OpenAndCloseChangeNothing) {
  const std::string old = "OLD LINE\r\nSECOND\r\n";
  textio_test::spit(dir_ + "/PATTERN.DAT", old);
  ASSERT_TRUE(open(CH_OUTPUT, "PATTERN.DAT", false));
  close(CH_OUTPUT);
  EXPECT_EQ(file("PATTERN.DAT"), old);
  // Reading part of it changes nothing either.
  ASSERT_TRUE(open(CH_INPUT, "PATTERN.DAT", true));
  char c[3];
  read(CH_INPUT, Layout("(3A)"), {Ref::chars(c, 3)});
  close(CH_INPUT);
  EXPECT_EQ(file("PATTERN.DAT"), old);
}

// An output file is written over from its start and cut at its close to
// what this run wrote: nothing of a longer old file is left.
TEST_F(Files, RewrittenFileHoldsOnlyTheNewRecords) {
  textio_test::spit(dir_ + "/PATTERN.DAT", std::string(500, 'x') + "\r\n");
  ASSERT_TRUE(open(CH_OUTPUT, "PATTERN.DAT", false));
  EXPECT_EQ(file("PATTERN.DAT").size(), 502u); // not yet
  write(CH_OUTPUT, Layout(R"((" NEW", I3))"), {1});
  write_free(CH_OUTPUT, {Item::text(" ")});
  close(CH_OUTPUT);
  EXPECT_EQ(file("PATTERN.DAT"), " NEW  1\r\n \r\n");
}

TEST_F(Files, ReopeningAChannelClosesItsFileFirst) {
  ASSERT_TRUE(open(CH_OUTPUT, "A.DAT", false));
  write(CH_OUTPUT, Layout("(\"A\")"), {});
  ASSERT_TRUE(open(CH_OUTPUT, "B.DAT", false));
  write(CH_OUTPUT, Layout("(\"B\")"), {});
  close_all();
  EXPECT_EQ(file("A.DAT"), "A\r\n");
  EXPECT_EQ(file("B.DAT"), "B\r\n");
}

// A name that is a directory is no file, so it can be neither opened as
// one nor created: a caller that asked for an existing file is told so (the
// reader then shows " INPUT.YAG NOT FOUND").
TEST_F(Files, DirectoryThatMustExistAsAFileIsReported) {
  ASSERT_EQ(::mkdir((dir_ + "/INPUT.YAG").c_str(), 0777), 0);
  EXPECT_FALSE(open(CH_INPUT, "INPUT.YAG", true));
}

// Any other caller of a name that can be neither opened nor created (in a
// directory that does not exist, or a directory itself) gets the open
// fault with the file name and channel; no read or write is ever tried on
// a directory.
TEST_F(Files, NameThatCanNeitherBeOpenedNorCreatedIsTheOpenFault) {
  struct Case {
    const char* name;
    int channel;
    const char* routine;
    bool directory; // the name is made a directory first
  } cases[] = {
      {"nodir/PATTERN.DAT", CH_OUTPUT, "GETGAIN", false},
      {"CONFIG.DAT", CH_INPUT, "INYAG", true},
      {"MODE.DAT", CH_INPUT, "RUV", true},
      {"PATTERN.DAT", CH_OUTPUT, "GETGAIN", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.directory) {
      ASSERT_EQ(::mkdir((dir_ + "/" + c.name).c_str(), 0777), 0);
    }
    const std::string err = dies_with(4, [&] {
      runend::RoutineScope s(c.routine);
      open(c.channel, c.name, false);
    });
    EXPECT_EQ(err, "\r\nCannot open or create file, File=" + std::string(c.name) +
                       ", Unit=" + std::to_string(c.channel) + " in " +
                       c.routine + "\r\n");
  }
}

} // namespace
} // namespace yagi::textio
