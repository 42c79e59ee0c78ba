// OpenAL Soft is not built with ThreadSanitizer: its mixer thread hands source updates over
// through atomics the sanitizer cannot see, so it would report OpenAL's own allocations and
// copies as races. Our threads' sharing stays checked.
extern "C" const char *__tsan_default_suppressions();
extern "C" const char *__tsan_default_suppressions() {
    return "called_from_lib:libopenal.so.1\n"
           "race:libopenal.so.1\n";
}
