// Opening and closing files: a missing file created empty (or reported to a
// caller that asked for an existing one), an existing file left as it is by
// the open and emptied only by its first record, CR LF line ends, a file
// that can be neither opened nor created.
#include "textio_util.hpp"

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

TEST_F(Files, FirstRecordEmptiesTheFile) {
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

TEST_F(Files, FileThatCanNeitherBeOpenedNorCreated) {
  const std::string err = dies_with(4, [] {
    RoutineScope s("GETGAIN");
    open(CH_OUTPUT, "nodir/PATTERN.DAT", false);
  });
  EXPECT_EQ(err, "\r\nCannot open or create file, File=nodir/PATTERN.DAT, Unit=8 in GETGAIN\r\n");
}

} // namespace
} // namespace yagi::textio
