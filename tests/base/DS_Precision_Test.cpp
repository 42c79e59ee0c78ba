/*
 * Checks that DS_SetPrecision stores the magnitude of its argument, then puts back the default
 * 1e-08.
 */
#include "Files/Support/DS_Precision.h"

#include <gtest/gtest.h>

namespace {

TEST(DS_SetPrecision, StoresTheMagnitude) {
    EXPECT_EQ(DS_Precision, 1e-08);
    DS_SetPrecision(-0.25);
    EXPECT_EQ(DS_Precision, 0.25);
    DS_SetPrecision(1e-08);
}

} // namespace
