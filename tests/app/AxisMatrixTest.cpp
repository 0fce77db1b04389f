/*
 * Runs the driver for one frame on the sample content and checks all sixteen elements of the axis
 * matrix against exact values.
 */
#include <gtest/gtest.h>

#include "driver/Driver.h"
#include "engine/core/Matrix.h"

TEST(Startup, FillsTheAxisMatrix) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 1;
    ASSERT_EQ(runDriver(options).exitCode, 0);
    const float rows[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gAxisMatrix.m[i], rows[i]) << i;
}
