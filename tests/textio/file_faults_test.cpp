// File faults as the record layer reports them: the file name of the
// open, the unit, the record and the column reached, a long name handed
// over whole; the stop and a fault leaving every file complete; and failed
// writes: a read-only output file, a full medium on the console and at the
// close of a file.
#include "textio_util.hpp"

#include <unistd.h>

#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::exists;
using textio_test::TextioTest;

class FileFaults : public TextioTest {};

TEST_F(FileFaults, EndOfFileOnAMissingFileThatTheOpenCreated) {
  const std::string err = dies_with(4, [] {
    runend::RoutineScope ruv("RUV");
    runend::RoutineScope inyag("INYAG");
    write(CH_CONSOLE, Layout(R"((" ECHO", I3))"), {7});
    open(CH_INPUT, "CONFIG.DAT", false);
    int n = 0;
    double d[4];
    read(CH_INPUT, Layout("(I5,4F10.5)"), {n, Ref::reals(d, 4)});
  });
  EXPECT_EQ(err, "\r\nEnd of file, File=CONFIG.DAT, Unit=5, Record=1, Position=0 in INYAG"
                 "\r\nCalled by RUV\r\n");
  EXPECT_TRUE(exists("CONFIG.DAT"));
  EXPECT_EQ(file("CONFIG.DAT"), "");
  // The console's records are complete and its last line is ended.
  EXPECT_EQ(file("CONSOLE.OUT"), "\r\nECHO  7\r\n");
}

TEST_F(FileFaults, EndOfFileInTheMainProgramAlone) {
  const std::string err = dies_with(4, [] {
    runend::RoutineScope ruv("RUV");
    open(CH_INPUT, "MODE.DAT", false);
    int mode = 0;
    read(CH_INPUT, Layout("(I4)"), {mode});
  });
  EXPECT_EQ(err, "\r\nEnd of file, File=MODE.DAT, Unit=5, Record=1, Position=0 in RUV\r\n");
  EXPECT_TRUE(exists("MODE.DAT"));
}

TEST_F(FileFaults, BadCharacterWithItsRecordAndColumn) {
  textio_test::spit(dir_ + "/CONFIG.DAT", "    2   1.5\r\n  0.0   0x\r\n");
  const std::string err = dies_with(4, [] {
    runend::RoutineScope ruv("RUV");
    runend::RoutineScope inyag("INYAG");
    open(CH_INPUT, "CONFIG.DAT", false);
    int n = 0;
    double d[4], xy[2];
    read(CH_INPUT, Layout("(I5,4F10.5)"), {n, Ref::reals(d, 4)});
    read(CH_INPUT, Layout("(2F10.3)"), {Ref::reals(xy, 2)});
  });
  EXPECT_EQ(err, "\r\nInvalid number, File=CONFIG.DAT, Unit=5, Record=2, "
                 "Position=10 in INYAG\r\nCalled by RUV\r\n");
}

// The record layer hands over the file name whole, past the 80 columns of
// a report line, with the unit, the record and the column reached, here of
// a close that cannot write its record out (the name leads to a full
// medium). The report's layout of these details, its wrapping included, is
// the ends' own (tests/runend).
TEST_F(FileFaults, LongFileNameHandedOverWhole) {
  std::string name(85, 'N');
  for (int k = 0; k < 85; k += 10) name[k] = static_cast<char>('0' + k / 10);
  ASSERT_EQ(::symlink("/dev/full", (dir_ + "/" + name).c_str()), 0);
  const std::string err = dies_with(4, [&] {
    runend::RoutineScope r("RUV");
    runend::RoutineScope g("GETRUV");
    open(CH_OUTPUT, name.c_str(), false);
    write(CH_OUTPUT, Layout(R"((" ROW", I3))"), {1});
    close(CH_OUTPUT);
  });
  EXPECT_EQ(err, "\r\nWrite error, File=\r\n" + name.substr(0, 80) + "\r\n" + name.substr(80) +
                     ", Unit=8, Record=1, Position=0 in GETRUV\r\nCalled by RUV\r\n");
}

TEST_F(FileFaults, StopCompletesEveryFileAndEndsWithStatusZero) {
  const std::string err = dies_with(0, [] {
    runend::RoutineScope ruv("RUV");
    open(CH_OUTPUT, "STACK.DAT", false);
    write(CH_OUTPUT, Layout(R"((" ROW", I3))"), {1});
    write(CH_CONSOLE, Layout(R"((" ROW", I3))"), {1});
    write_free(CH_OUTPUT, {Item::text(" ")});
    runend::stop();
  });
  EXPECT_EQ(err, "");
  EXPECT_EQ(file("STACK.DAT"), " ROW  1\r\n \r\n");
  EXPECT_EQ(file("CONSOLE.OUT"), "\r\nROW  1\r\n");
}

TEST_F(FileFaults, RecordsWrittenBeforeAFaultStay) {
  const std::string err = dies_with(4, [] {
    runend::RoutineScope ruv("RUV");
    runend::RoutineScope g("GETGAIN");
    open(CH_OUTPUT, "PATTERN.DAT", false);
    write(CH_OUTPUT, Layout("(F8.2,F10.3)"), {0.5, 1.25});
    write(CH_OUTPUT, Layout("(F8.2,F10.3)"), {1.0, 2.5});
    runend::fault(runend::FaultKind::CdivByZero);
  });
  EXPECT_EQ(err, "\r\nComplex division by zero in GETGAIN\r\nCalled by RUV\r\n");
  EXPECT_EQ(file("PATTERN.DAT"), "    0.50     1.250\r\n    1.00     2.500\r\n");
}

TEST_F(FileFaults, StopWhoseCloseFailsReportsTheFailedWrite) {
  // A write that forms three records counts once; free-form output counts
  // each record (four reals take two).
  const std::string err = dies_with(4, [] {
    runend::RoutineScope ruv("RUV");
    open(CH_OUTPUT, "/dev/full", false);
    write(CH_OUTPUT, Layout(R"(("A"/"B"/"C"))"), {});
    write_free(CH_OUTPUT, {0.5, 0.5, 0.5, 0.5});
    runend::stop();
  });
  EXPECT_EQ(err, "\r\nWrite error, File=/dev/full, Unit=8, Record=3, Position=0 in RUV\r\n");
}

TEST_F(FileFaults, ConsoleOnAFullMedium) {
  const std::string err = dies_with(4, [] {
    runend::RoutineScope ruv("RUV");
    set_console_fd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    write_free(CH_CONSOLE, {Item::text("ERROR IN MODE.DAT")});
    runend::stop();
  });
  EXPECT_EQ(err, "\r\nWrite error, File=STDOUT, Unit=*, Record=1, Position=0 in RUV\r\n");
}

TEST_F(FileFaults, OutputFileThatMayNotBeWritten) {
  const std::string old = "KEEP ME\r\n";
  textio_test::spit(dir_ + "/RO.DAT", old);
  ::chmod((dir_ + "/RO.DAT").c_str(), 0444);
  const std::string err = dies_with(4, [] {
    // Root may write any file: run as an ordinary user for this test.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(98);
    runend::RoutineScope ruv("RUV");
    runend::RoutineScope g("GETFRE");
    if (!open(CH_OUTPUT, "RO.DAT", false)) ::_exit(97); // opens without complaint
    write(CH_OUTPUT, Layout(R"((" FREQ"))"), {});
    runend::stop();
  });
  EXPECT_EQ(err, "\r\nWrite error, File=RO.DAT, Unit=8, Record=1, Position=0 in GETFRE"
                 "\r\nCalled by RUV\r\n");
  EXPECT_EQ(file("RO.DAT"), old);
}

} // namespace
} // namespace yagi::textio
