/*
 * Checks that OutOfMemory_Handle is the installed new-handler, and that it prints its message and
 * exits with status 255.
 */
#include "Files/Base/OutOfMemory.h"

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(OutOfMemory_Handle, WritesTheMessageAndExitsWithMinusOne) {
    EXPECT_EQ(std::get_new_handler(), &OutOfMemory_Handle); // installed before main
    EXPECT_EXIT(OutOfMemory_Handle(), ::testing::ExitedWithCode(255), "^Out of Memory!\n$");
}

} // namespace
