// Sanitizer builds of the tests: leaks the leak checker finds inside system libraries are not
// ours. fontconfig keeps its configuration cache for the life of the process (only FcFini frees
// it, and Qt does not call it), so every test that draws text would otherwise fail at exit.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
