/*
 * Checks that HOME starts with the test root and two temp_dir() calls differ.
 */
#include <gtest/gtest.h>
#include "tests/common/wztest.h"
#include <cstdlib>
TEST(Frame, TempFoldersArePrivate)
{
    const std::string home = getenv("HOME");
    EXPECT_EQ(home.rfind(wztest::root_dir(), 0), 0u);
    EXPECT_NE(wztest::temp_dir(), wztest::temp_dir());
}
