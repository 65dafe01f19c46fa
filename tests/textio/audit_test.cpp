// Opening a name that is a directory: it is no file, so it can be neither
// opened as one nor created. A caller that asked for an existing file is
// told so (the reader then shows " INPUT.YAG NOT FOUND"); any other caller
// gets the open fault with the file name and channel, and no read or write
// is ever tried on the directory.
#include "textio_util.hpp"

#include <sys/stat.h>

#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::TextioTest;

class OpenDirectory : public TextioTest {};

TEST_F(OpenDirectory, CallerAskingForAnExistingFileIsTold) {
  ASSERT_EQ(::mkdir((dir_ + "/INPUT.YAG").c_str(), 0777), 0);
  EXPECT_FALSE(open(CH_INPUT, "INPUT.YAG", true));
}

TEST_F(OpenDirectory, OtherCallersGetTheOpenFault) {
  struct Case {
    const char* name;
    int channel;
    const char* routine;
  } cases[] = {
      {"CONFIG.DAT", CH_INPUT, "INYAG"},
      {"MODE.DAT", CH_INPUT, "RUV"},
      {"PATTERN.DAT", CH_OUTPUT, "GETGAIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::mkdir((dir_ + "/" + c.name).c_str(), 0777), 0);
    const std::string err = dies_with(4, [&] {
      RoutineScope s(c.routine);
      open(c.channel, c.name, false);
    });
    EXPECT_EQ(err, "\r\nCannot open or create file, File=" + std::string(c.name) +
                       ", Unit=" + std::to_string(c.channel) + " in " +
                       c.routine + "\r\n");
  }
}

} // namespace
} // namespace yagi::textio
