// The end-to-end suite's entry. The tests start host programs and talk to the X server from outside; the
// suite itself makes no window.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
