/*
 * Checks adapter detection and direct text output against emulated adapter profiles. Each case
 * resets the shared PC to a profile and clears the text layer's video state before detecting,
 * because the detected kind is kept between calls. The PC's counters then show how much hardware
 * access a call caused.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Pc.h"
#include "textui/DirectText.h"
#include "textui/VideoAdapter.h"

using namespace muravel;

namespace {

// One row per profile; a retracePort of 0 means detection leaves no port to poll, and among these
// rows just the cga one has a port, 3DAh.
struct Expected {
    const char* profile;
    int kind;
    uint16_t segment;
    uint16_t retracePort;
};

class DetectionTest : public ::testing::TestWithParam<Expected> {};

TEST_P(DetectionTest, FindsTheKindWithItsSegmentAndRetracePort) {
    const Expected e = GetParam();
    platform::pc().reset(*platform::findAdapterProfile(e.profile));
    // Without this, the kind kept from the previous parameter would be answered instead of the new
    // profile's.
    textui::resetVideoState();
    EXPECT_EQ(int(textui::detectVideoAdapter()), e.kind);
    EXPECT_EQ(textui::videoState().videoSegment, e.segment);
    EXPECT_EQ(textui::videoState().retracePort, e.retracePort);

    // A second call answers the kept kind and asks no port or BIOS.
    const auto before = platform::pc().counters;
    EXPECT_EQ(int(textui::detectVideoAdapter()), e.kind);
    EXPECT_EQ(platform::pc().counters.portReads, before.portReads);
    EXPECT_EQ(platform::pc().counters.biosVideoCalls, before.biosVideoCalls);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DetectionTest,
                         ::testing::Values(Expected{"mda", 1, 0xB000, 0}, Expected{"hercules", 2, 0xB000, 0},
                                           Expected{"cga", 3, 0xB800, 0x3DA}, Expected{"ega-mono", 4, 0xB000, 0},
                                           Expected{"ega", 5, 0xB800, 0}, Expected{"vga-mono", 6, 0xB000, 0},
                                           Expected{"vga", 7, 0xB800, 0}, Expected{"mcga-mono", 8, 0xB800, 0},
                                           Expected{"mcga", 9, 0xB800, 0}, Expected{"ega-switch6", 10, 0xB800, 0},
                                           Expected{"vga-gray", 11, 0xB800, 0}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "ega-mono" becomes "ega_mono".
                             std::string name = info.param.profile;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(CellAccess, OnlyTheColourGraphicsAdapterWaitsForARetracePerCell) {
    for (const auto& profile : platform::adapterProfiles()) {
        platform::pc().reset(profile);
        textui::resetVideoState();
        textui::detectVideoAdapter();
        // Taken after detection, so that retraces started while detecting are not counted as waits
        // of the printing.
        const auto before = platform::pc().counters.retraceStarts;
        textui::printAt("ABCDE", 1, 1, 0x1F);
        const auto waits = platform::pc().counters.retraceStarts - before;
        // Five characters fill five cells, so the colour graphics adapter must show five retraces
        // and the others none; the profile name identifies a failing pass of the loop.
        EXPECT_EQ(waits, profile.kind == platform::AdapterKind::Cga ? 5u : 0u) << profile.name;
        EXPECT_TRUE(platform::pc().interruptsEnabled());
    }
}

} // namespace
