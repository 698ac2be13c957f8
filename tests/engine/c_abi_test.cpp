/*
 * Calls a function compiled as C and expects twelve settings.
 */
#include <gtest/gtest.h>

extern "C" int kav_c_abi_settings_count(void);

TEST(CAbi, HeaderCompilesAsC) { EXPECT_EQ(kav_c_abi_settings_count(), 12); }
