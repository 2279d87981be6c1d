// The leak checker's options in every program of the QX_SANITIZE build, the tests and the programs
// the build itself runs alike: it reads the suppressions of cmake/lsan-suppressions.txt. What
// LSAN_OPTIONS says is read after these and can add to them or turn the check off.

extern "C" const char* __lsan_default_options()
{
    return "suppressions=\"" QX_LSAN_SUPPRESSIONS "\"";
}
