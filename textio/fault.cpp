// PLACEHOLDER until the record layer lands: minimal stop and fault.
#include "textio/fault.hpp"

#include <cstdio>
#include <cstdlib>

namespace yagi::textio {

void stop() { std::exit(0); }
void fault(FaultKind kind) {
  std::fprintf(stderr, "fault %d\n", static_cast<int>(kind));
  std::exit(4);
}
void file_fault(FaultKind kind, int, int, int) { fault(kind); }
RoutineScope::RoutineScope(const char*) {}
RoutineScope::~RoutineScope() {}
void install_fault_handlers() {}
void check_interrupt() {}
void set_exit_hook(ExitHook) {}

} // namespace yagi::textio
