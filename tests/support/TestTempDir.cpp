// Temporary files of the tests stay in the build tree (testing::TempDir() reads TEST_TMPDIR), so that two
// checkouts running their tests at once never write the same file.
#include <cstdlib>

namespace {

const bool kTempDirSet = [] {
    return setenv("TEST_TMPDIR", TERVALON_TEST_TMP_DIR "/", 0) == 0;
}();

}  // namespace
