// The toolkit keeps what it allocates when it starts (font configuration, the session bus,
// its own start-up) for the life of the process; the leak checker of the sanitizer build is
// told so, and reports everything else.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:Platform::Ui::Initialize\n";
}

// Whole stacks for allocations, so that the suppressions above see where a block came from.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
