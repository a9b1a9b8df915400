#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests never open real windows or audio devices unless they ask for them.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Where the test names a code for skips (the window tests do), a run that skipped a test and
    // failed none ends with it, and ctest shows the test as skipped instead of passed.
    const char* skip_code = std::getenv("ORV_TEST_SKIP_EXIT_CODE");
    if (result == 0 && skip_code != nullptr && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return std::atoi(skip_code);
    return result;
}
