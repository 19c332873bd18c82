// The main() of every test program: the tests' own terminal environment
// first, then GoogleTest.
#include <gtest/gtest.h>

#include "test_environment.h"

int main(int argc, char** argv) {
    test_support::UseTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
