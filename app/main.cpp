// Program entry: hands over to the main program RUV. The program reads no
// command line; an argument of any kind is refused with a usage line on
// standard error and status 2 before anything else runs, so that a user
// asking for help does not start a run that writes over the output file.
#include <unistd.h>

#include "app/ruv.hpp"

namespace {

constexpr char USAGE[] =
    "usage: yagicalc (no arguments): reads INPUT.YAG, CONFIG.DAT, WEIGHTS.DAT"
    " and MODE.DAT in the current directory and writes there the output file"
    " that MODE.DAT names (PATTERN.DAT, STACK.DAT, FREQ.DAT or WOQ.YAG);"
    " see README.md in its sources\n";

} // namespace

int main(int argc, char**) {
  if (argc > 1) {
    // A standard error that cannot take the line changes nothing: the
    // status says it all.
    [[maybe_unused]] const ssize_t n =
        ::write(STDERR_FILENO, USAGE, sizeof USAGE - 1);
    return 2;
  }
  yagi::app::ruv();
}
