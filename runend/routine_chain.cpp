// The chain of active routines that the error report names: each
// RoutineScope pushes its routine's name and pops it again. Deeper nesting
// than the chain holds is counted but not recorded, so that every scope
// still pops its own entry.
#include "runend/ends.hpp"

namespace yagi::runend {

namespace {
constexpr int MAX_DEPTH = 64;
const char* g_chain[MAX_DEPTH];
int g_depth = 0;
} // namespace

RoutineScope::RoutineScope(const char* name) {
  if (g_depth < MAX_DEPTH) g_chain[g_depth] = name;
  ++g_depth;
}

RoutineScope::~RoutineScope() { --g_depth; }

namespace detail {

int routines_recorded() { return g_depth < MAX_DEPTH ? g_depth : MAX_DEPTH; }

const char* routine_at(int k) { return g_chain[k]; }

void forget_routines() { g_depth = 0; }

} // namespace detail
} // namespace yagi::runend
