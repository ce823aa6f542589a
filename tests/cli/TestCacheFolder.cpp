// The commands under test (in process and as child processes) keep their binary history cache in
// the build tree, never in the home folder of whoever runs the tests.

#include <cstdlib>

namespace {

const bool kCacheInBuildTree = [] { return ::setenv("XDG_CACHE_HOME", KESTRELON_TEST_CACHE, 1) == 0; }();

} // namespace
