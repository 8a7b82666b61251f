// The thread sanitizer's options for every program of a VEXO_TSAN tree: read by the sanitizer's
// runtime before main, so a test run by hand reports what it reports under ctest. A report fails the
// program (the sanitizer's exit code 66). Every library of the tree carries this object too (a
// whole-archive library would otherwise bring it twice), so it is weak: any one copy serves.

extern "C" __attribute__((weak)) const char *__tsan_default_options() {
    return "suppressions=" VEXO_TSAN_SUPPRESSIONS ":second_deadlock_stack=1:history_size=4";
}
