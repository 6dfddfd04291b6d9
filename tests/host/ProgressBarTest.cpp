#include <gtest/gtest.h>

#include <sstream>

#include "host/cli/ProgressBar.h"

// The line names the work; the time left is the rate so far over the work
// left; a line still shown when the work ends by a failure is wiped.
TEST(ProgressBar, NamesTheWorkEstimatesFromTheRateSoFarAndIsWipedWhenLeftShown) {
    using std::chrono::milliseconds;
    std::ostringstream err;
    {
        muravel::host::ProgressBar bar(err, true, "speaker-seat pairs");
        bar.update(3, 12, milliseconds(1500));
        EXPECT_EQ(err.str(), "\rspeaker-seat pairs [#####...............] 25%  3 of 12, about 5 s left\x1b[K");
        err.str("");
        bar.update(6, 12, milliseconds(6000));  // slower since: 6 s for half, 6 s to go
        EXPECT_EQ(err.str(), "\rspeaker-seat pairs [##########..........] 50%  6 of 12, about 6 s left\x1b[K");
        err.str("");
    }
    EXPECT_EQ(err.str(), "\r\x1b[K");
}
