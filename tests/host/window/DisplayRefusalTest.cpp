/*
 * Pins the text displayRefusal gives for a video driver name and the values of DISPLAY and
 * WAYLAND_DISPLAY: empty for a driver that shows windows, else a message naming the displays
 * tried.
 */
#ifdef MURAVEL_HAVE_WINDOW
#include <gtest/gtest.h>

#include "host/window/DisplayConnection.h"

using muravel::host::window::displayRefusal;

namespace {

TEST(DisplayRefusal, DriversThatShowWindowsAreTaken) {
    for (const char* driver : {"x11", "wayland", "kmsdrm"}) EXPECT_EQ(displayRefusal(driver, ":0", nullptr), "") << driver;
}

TEST(DisplayRefusal, DriversWithoutWindowsAreRefusedNamingTheDisplaysTried) {
    EXPECT_EQ(displayRefusal("offscreen", nullptr, nullptr),
              "no display answered (DISPLAY is not set, WAYLAND_DISPLAY is not set); SDL fell back to its "
              "'offscreen' driver, which shows no window");
    EXPECT_EQ(displayRefusal("dummy", ":97", "wayland-9"),
              "no display answered (DISPLAY=:97, WAYLAND_DISPLAY=wayland-9); SDL fell back to its 'dummy' driver, "
              "which shows no window");
    // A null driver drops the clause about the fallback, and an empty DISPLAY reads as not set,
    // just like null.
    EXPECT_EQ(displayRefusal(nullptr, "", nullptr), "no display answered (DISPLAY is not set, WAYLAND_DISPLAY is not set)");
}

} // namespace
#endif
