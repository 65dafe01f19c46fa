// Default options of the sanitizer runtimes, linked into every program of a
// sanitizer build (the program, the test programs and the fuzzers), so that
// a run behaves as in the normal build:
// - SIGFPE stays with the program: its floating-point traps turn into the
//   error report (status 4), and a test that expects the bare signal sees it;
// - a sanitizer finding ends the process with status 23, which no end of the
//   program uses (0 stop, 4 fault, 1 interruption), and a stack trace.
// Options given in ASAN_OPTIONS / UBSAN_OPTIONS still override these.

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "handle_sigfpe=0:exitcode=23:detect_stack_use_after_return=1:"
         "strict_string_checks=1:check_initialization_order=1";
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "handle_sigfpe=0:exitcode=23:print_stacktrace=1:halt_on_error=1";
}

__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "exitcode=23";
}

} // extern "C"
