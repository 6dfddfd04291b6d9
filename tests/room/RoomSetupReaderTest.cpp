// The one reading of a room's settings from text: absorption in its forms,
// the band, the order, and the typed settings over a room.
#include <gtest/gtest.h>

#include "room/RoomSetupReader.h"

using namespace muravel::room;

namespace {

// Starts from the default absorption, which a text naming only some boundaries leaves in place for
// the rest: after "floor=1" the other five still read 0.1.
BoundaryAbsorption absorptionFrom(const std::string& text) {
    BoundaryAbsorption a{};
    applyAbsorption(text, a);
    return a;
}

// A material wins over the number, which is shown only when no material is named. std::to_string
// writes six decimals, hence "0.150000" in the expected texts.
std::string shown(const AbsorptionSetting& a) { return a.material.empty() ? std::to_string(a.value) : a.material; }

// Turns a refusal into its message, so a test can search it for a phrase. "(taken)" means nothing
// was thrown; an exception of another type is not caught and fails the test.
std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const RoomSettingError& error) {
        return error.what();
    }
    return "(taken)";
}

} // namespace

TEST(RoomSetupReader, AbsorptionForAllSixForTheWallsAndForEachBoundary) {
    struct Case {
        const char* text;
        std::array<const char*, kBoundaryCount> expected;  // left, right, front, back, floor, ceiling
    };
    const Case cases[] = {
        {"0.15", {"0.150000", "0.150000", "0.150000", "0.150000", "0.150000", "0.150000"}},
        {"carpet", {"carpet", "carpet", "carpet", "carpet", "carpet", "carpet"}},
        {"walls=0.2,floor=carpet,ceiling=0.3", {"0.200000", "0.200000", "0.200000", "0.200000", "carpet", "0.300000"}},
        // A wall named on its own wins over walls, in either order.
        {"back=0.5,walls=0.2", {"0.200000", "0.200000", "0.200000", "0.500000", "0.100000", "0.100000"}},
        {"walls=0.2,back=0.5", {"0.200000", "0.200000", "0.200000", "0.500000", "0.100000", "0.100000"}},
        {"floor=1", {"0.100000", "0.100000", "0.100000", "0.100000", "1.000000", "0.100000"}},
    };
    for (const Case& c : cases) {
        const BoundaryAbsorption a = absorptionFrom(c.text);
        for (size_t b = 0; b < kBoundaryCount; ++b) EXPECT_EQ(shown(a[b]), c.expected[b]) << c.text << " " << b;
    }
    // A text is either one bare value for all six boundaries or a list of name=value, and mixing
    // them is refused: "0.2,floor=0.3" fails on its first part. The empty text is refused as a
    // value instead of leaving the defaults.
    const std::pair<const char*, const char*> bad[] = {
        {"1.5", "outside 0 to 1"},
        {"moss", "known material"},
        {"walls=0.2,walls=0.3", "'walls' is given twice"},
        {"0.2,floor=0.3", "has no '='"},
        {"roof=0.2", "no boundary is named 'roof'"},
        {"floor=", "neither a number"},
        {"", "neither a number"},
    };
    for (const auto& [text, says] : bad)
        EXPECT_NE(refusal([&] { absorptionFrom(text); }).find(says), std::string::npos)
            << text << ": " << refusal([&] { absorptionFrom(text); });
}

TEST(RoomSetupReader, TypedSettingsOverARoomInItsUnit) {
    RoomSetup setup;
    RoomSetupTexts texts;
    // The unit applies to the numbers that carry none: in the pair "3,8,38in" the first two are
    // feet and the last stays inches.
    texts.units = "ft";
    texts.size = "17'1\",22'4\",8' 6\"";
    texts.pair = "3,8,38in";
    texts.seats = {"8'6 1/2\",13,42in"};
    texts.order = "12";
    texts.band = "25..250";
    applyTexts(texts, setup);
    EXPECT_EQ(setup.unit, LengthUnit::Foot);
    ASSERT_TRUE(setup.size);
    // 17'1" is 17 * 12 + 1 = 205 inches, and the height 8' 6" is 102.
    EXPECT_DOUBLE_EQ(setup.size->x_m, 205 * 0.0254);
    EXPECT_DOUBLE_EQ(setup.size->z_m, 102 * 0.0254);
    const std::vector<Point> speakers = speakersOf(setup);
    ASSERT_EQ(speakers.size(), 2u);
    // The pair stands evenly about the middle of the width: half of 205 inches, less half of the 8
    // feet between the speakers. The seat's 8'6 1/2" is 102.5 inches, the same middle line.
    EXPECT_DOUBLE_EQ(speakers[0].x_m, 205 * 0.0254 / 2 - 4 * 0.3048);
    EXPECT_DOUBLE_EQ(speakers[1].z_m, 38 * 0.0254);
    EXPECT_DOUBLE_EQ(setup.seats.at(0).x_m, 102.5 * 0.0254);
    EXPECT_EQ(setup.order, 12);
    EXPECT_EQ(setup.bandLow_hz, 25.0);
    EXPECT_NO_THROW(roomSpecOf(setup));

    // Each case spoils one text of an otherwise good set. The phrases hold what the user needs to
    // mend the input: the option, the text as typed and the choices, so rewording a message means
    // changing it here as well.
    const std::pair<std::function<void(RoomSetupTexts&)>, const char*> bad[] = {
        {[](RoomSetupTexts& t) { t.order = "x"; }, "--order x: choose auto or 0 to 300"},
        {[](RoomSetupTexts& t) { t.order = "-1"; }, "--order -1: choose auto or 0 to 300"},
        {[](RoomSetupTexts& t) { t.order = "6.5"; }, "--order 6.5"},
        {[](RoomSetupTexts& t) { t.units = "yd"; }, "--units 'yd': choose m, cm, mm, ft or in"},
        {[](RoomSetupTexts& t) { t.band = "20-300"; }, "give LO..HI"},
        {[](RoomSetupTexts& t) { t.band = "0..300"; }, "above 0 Hz"},
        {[](RoomSetupTexts& t) { t.seats = {"-0'6\",1,1"}; }, "negative in feet and inches"},
        {[](RoomSetupTexts& t) { t.size = "5,4"; }, "--size"},
    };
    for (const auto& [change, says] : bad) {
        // New texts and a new setup for each case, so nothing carries over from the one before.
        RoomSetupTexts t;
        t.size = "5,4,3";
        change(t);
        RoomSetup s;
        const std::string message = refusal([&] { applyTexts(t, s); });
        EXPECT_NE(message.find(says), std::string::npos) << message;
    }
}

// A room without speakers or seats is a room to keep, checked as far as it
// goes; computing it needs both.
TEST(RoomSetupReader, ARoomWithoutSpeakersOrSeatsIsCheckedAndRefusedOnlyToCompute) {
    RoomSetup setup;
    setup.size = RoomSize{5, 4, 3};
    EXPECT_NO_THROW(checkRoomSetup(setup));
    // The speakers are asked for before the seats: with both missing the message names the
    // speaker, and the seat only once a speaker is there.
    EXPECT_NE(refusal([&] { roomSpecOf(setup); }).find("no speaker given"), std::string::npos);
    setup.speakers = {{1, 1, 1}};
    EXPECT_NE(refusal([&] { roomSpecOf(setup); }).find("no seat given"), std::string::npos);
    // Past the width of 5 m. The check refuses it although the setup still has no seat, since a
    // speaker that is given must fit the room.
    setup.speakers = {{6, 1, 1}};
    EXPECT_NE(refusal([&] { checkRoomSetup(setup); }).find("outside the room"), std::string::npos);
    // Said in the user's unit.
    setup.unit = LengthUnit::Foot;
    // 205 inches is 17'1", and 20 feet is about 6.1 m against a width of 5.2 m. The message must
    // give both the position and the limit in feet and inches, although the setup holds metres.
    setup.size = RoomSize{205 * 0.0254, 268 * 0.0254, 102 * 0.0254};
    setup.speakers = {{20 * 0.3048, 1, 1}};
    EXPECT_NE(refusal([&] { checkRoomSetup(setup); })
                  .find("speaker 1 at x = 20'0\" is outside the room (x must lie between 0 and 17'1\""),
              std::string::npos)
        << refusal([&] { checkRoomSetup(setup); });
    // The speaker outside the room would otherwise be a second fault and could hide the message
    // about the order.
    setup.speakers.clear();
    setup.order = 301;
    EXPECT_NE(refusal([&] { checkRoomSetup(setup); }).find("choose auto or 0 to 300"), std::string::npos);
    setup.order = 301;
    // Stays set to the end of the test, so the limit is tried on the exact sum from both sides:
    // 301 refused, 300 taken.
    setup.exact = true;
    EXPECT_NE(refusal([&] { checkRoomSetup(setup); }).find("choose auto or 0 to 300"), std::string::npos);
    // The exact sum takes every order the model does.
    setup.order = 300;
    EXPECT_EQ(refusal([&] { checkRoomSetup(setup); }), "(taken)");
}
