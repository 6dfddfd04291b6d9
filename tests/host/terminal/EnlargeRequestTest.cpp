/*
 * Checks how the request to enlarge a too small terminal is wrapped to a given width and which
 * sizes it names.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/terminal/EnlargeRequest.h"

using muravel::host::terminal::enlargeRequest;

namespace {

// Every width from 20 columns up gets the whole request, each line within
// the width, no word cut.
TEST(EnlargeRequest, FitsAnyWidthFromTwentyColumnsWithoutCuttingAWord) {
    // Joining lines with a space undoes the wrapping, so a word lost, split or repeated at some
    // width shows as a difference.
    std::string whole;
    for (const auto& line : enlargeRequest(80, 25, 200)) whole += line + " ";
    for (int width = 20; width <= 100; ++width) {
        std::string joined;
        for (const auto& line : enlargeRequest(80, 25, width)) {
            EXPECT_LE(int(line.size()), width) << line;
            EXPECT_NE(line.front(), ' ');
            joined += line + " ";
        }
        EXPECT_EQ(joined, whole) << width;
    }
}

TEST(EnlargeRequest, SaysTheSizeNeededAndTheSizeThere) {
    const auto lines = enlargeRequest(60, 20, 40);
    ASSERT_EQ(lines.size(), 5u);
    // Adding " by" would make this 41 characters, one past the width of 40.
    EXPECT_EQ(lines[0], "MURAVEL needs a terminal of 80 columns");
    EXPECT_EQ(lines[1], "by 24 rows or more.");
    EXPECT_EQ(lines[2], "This one has 60 by 20.");
    EXPECT_EQ(lines[3], "Please enlarge the window; the program");
    EXPECT_EQ(lines[4], "goes on when it fits.");
}

} // namespace
