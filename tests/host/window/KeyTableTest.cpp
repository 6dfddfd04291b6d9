/*
 * Checks how SDL key presses and typed text turn into PC keys, each a character with a scan code.
 * The table of cases runs strokes through one KeyInput, the press first and its text after, so a
 * key delivered by both routes shows up as one entry too many. That order matters because typed
 * text gets its scan code from the press before it. The last tests read the key table itself and
 * hold it against the platform's own key names and scan codes.
 */
#ifdef MURAVEL_HAVE_WINDOW
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/window/KeyTable.h"
#include "platform/Keys.h"

using namespace muravel;
using host::window::KeyInput;
using platform::PcKey;
namespace keys = platform::keys;

namespace {

// The default sym is enough for keys told apart by scancode alone. Cases where the keyboard layout
// matters pass sym too: scancode Q with sym 'a' and Alt must give Alt+A.
SDL_Keysym press(SDL_Scancode scancode, uint16_t mod = KMOD_NONE, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Keysym key{};
    key.scancode = scancode;
    key.sym = sym;
    key.mod = mod;
    return key;
}

// One key press, and the text the window system types with it ("" for none).
struct Stroke {
    SDL_Keysym key;
    std::string text;
};

// One KeyInput serves the whole list, so what a press leaves behind carries over to later strokes;
// the case of F1 followed by B relies on that. Keys are appended in the order they are delivered,
// and a stroke may add none, as F11 does.
std::vector<PcKey> typeStrokes(const std::vector<Stroke>& strokes) {
    KeyInput input;
    std::vector<PcKey> delivered;
    for (const auto& stroke : strokes) {
        for (const auto& key : input.keyDown(stroke.key)) delivered.push_back(key);
        // Empty text stands for no text event at all, so textInput is not called for that stroke.
        if (!stroke.text.empty())
            for (const auto& key : input.textInput(stroke.text)) delivered.push_back(key);
    }
    return delivered;
}

struct KeyCase {
    const char* name;
    std::vector<Stroke> strokes;
    std::vector<PcKey> expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of the struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyInputCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyInputCases, GivesThePcKeys) {
    const auto& c = GetParam();
    const auto got = typeStrokes(c.strokes);
    // Stops the test on a different count, because the loop runs to got's length and would read
    // past the end of a shorter expected list. A shorter got would otherwise hide the missing
    // keys.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
        // Character and scan code are compared apart, so a failure tells which half of the key is
        // wrong.
        EXPECT_EQ(got[i].character, c.expected[i].character) << c.name << " key " << i;
        EXPECT_EQ(got[i].scan, c.expected[i].scan) << c.name << " key " << i;
    }
}

// Shift, Ctrl and Alt are the left-hand bits here; the cases that need the right-hand Alt or AltGr
// write KMOD_RALT or KMOD_MODE themselves.
constexpr uint16_t kShift = KMOD_LSHIFT, kCtrl = KMOD_LCTRL, kAlt = KMOD_LALT, kNum = KMOD_NUM;

// Every key the program reads, and the ways a window system can deliver a
// key twice (a press and the text it types).
INSTANTIATE_TEST_SUITE_P(
    WindowKeys, KeyInputCases,
    ::testing::Values(
        KeyCase{"Enter", {{press(SDL_SCANCODE_RETURN), "\r"}}, {keys::Enter}},
        KeyCase{"keypad Enter", {{press(SDL_SCANCODE_KP_ENTER), ""}}, {keys::Enter}},
        KeyCase{"Esc", {{press(SDL_SCANCODE_ESCAPE), ""}}, {keys::Esc}},
        KeyCase{"Tab", {{press(SDL_SCANCODE_TAB), "\t"}}, {keys::Tab}},
        KeyCase{"Shift+Tab", {{press(SDL_SCANCODE_TAB, kShift), ""}}, {keys::ShiftTab}},
        KeyCase{"Backspace", {{press(SDL_SCANCODE_BACKSPACE), ""}}, {keys::Backspace}},
        KeyCase{"arrows",
                {{press(SDL_SCANCODE_UP), ""}, {press(SDL_SCANCODE_DOWN), ""}, {press(SDL_SCANCODE_LEFT), ""},
                 {press(SDL_SCANCODE_RIGHT), ""}},
                {keys::Up, keys::Down, keys::Left, keys::Right}},
        KeyCase{"editing keys",
                {{press(SDL_SCANCODE_HOME), ""}, {press(SDL_SCANCODE_END), ""}, {press(SDL_SCANCODE_INSERT), ""},
                 {press(SDL_SCANCODE_DELETE), ""}, {press(SDL_SCANCODE_PAGEUP), ""}, {press(SDL_SCANCODE_PAGEDOWN), ""}},
                {keys::Home, keys::End, keys::Ins, keys::Del, keys::PgUp, keys::PgDn}},
        KeyCase{"F1, F10 and their shifts",
                {{press(SDL_SCANCODE_F1), ""}, {press(SDL_SCANCODE_F10), ""}, {press(SDL_SCANCODE_F1, kShift), ""},
                 {press(SDL_SCANCODE_F1, kCtrl), ""}, {press(SDL_SCANCODE_F1, kAlt), ""}},
                {keys::F1, platform::functionKey(10), {0, 0x54}, {0, 0x5E}, {0, 0x68}}},
        KeyCase{"a letter comes once, from the text",
                {{press(SDL_SCANCODE_A, 0, SDLK_a), "a"}, {press(SDL_SCANCODE_A, kShift, SDLK_a), "A"}},
                {{'a', 0x1E}, {'A', 0x1E}}},
        KeyCase{"digits and punctuation from the text",
                {{press(SDL_SCANCODE_1, 0, SDLK_1), "1"}, {press(SDL_SCANCODE_9, 0, SDLK_9), "9"},
                 {press(SDL_SCANCODE_PERIOD, 0, SDLK_PERIOD), "."}, {press(SDL_SCANCODE_SPACE, 0, SDLK_SPACE), " "}},
                {{'1', 0x02}, {'9', 0x0A}, {'.', 0x34}, {' ', 0x39}}},
        KeyCase{"Alt+C and Alt+R come once, from the press",
                {{press(SDL_SCANCODE_C, kAlt, SDLK_c), "c"}, {press(SDL_SCANCODE_R, KMOD_RALT, SDLK_r), "r"}},
                {platform::altKey('c'), platform::altKey('r')}},
        KeyCase{"Alt takes the layout's letter",
                {{press(SDL_SCANCODE_Q, kAlt, SDLK_a), "a"}}, {platform::altKey('a')}},
        KeyCase{"Ctrl+letters",
                {{press(SDL_SCANCODE_A, kCtrl, SDLK_a), ""}, {press(SDL_SCANCODE_Z, kCtrl, SDLK_z), ""}},
                {platform::ctrlKey('a'), platform::ctrlKey('z')}},
        KeyCase{"Ctrl and Alt with the cursor and editing keys give the BIOS's extended codes",
                {{press(SDL_SCANCODE_LEFT, kCtrl), ""}, {press(SDL_SCANCODE_RIGHT, kCtrl), ""},
                 {press(SDL_SCANCODE_HOME, kCtrl), ""}, {press(SDL_SCANCODE_END, kCtrl), ""},
                 {press(SDL_SCANCODE_UP, kAlt), ""}, {press(SDL_SCANCODE_DELETE, kAlt), ""},
                 {press(SDL_SCANCODE_PAGEDOWN, kCtrl), ""}, {press(SDL_SCANCODE_INSERT, kCtrl), ""}},
                {{0, 0x73}, {0, 0x74}, {0, 0x77}, {0, 0x75}, {0, 0x98}, {0, 0xA3}, {0, 0x76}, {0, 0x92}}},
        KeyCase{"Ctrl+J is line feed, Ctrl+Enter too; Alt+[ and Alt+Backspace are extended keys",
                {{press(SDL_SCANCODE_J, kCtrl, SDLK_j), ""}, {press(SDL_SCANCODE_RETURN, kCtrl), ""},
                 {press(SDL_SCANCODE_LEFTBRACKET, kAlt, SDLK_LEFTBRACKET), "["},
                 {press(SDL_SCANCODE_BACKSPACE, kAlt), ""}},
                {{0x0A, 0x24}, {0x0A, 0x1C}, {0, 0x1A}, {0, 0x0E}}},
        KeyCase{"a press that types no text leaves the next key's text alone",
                {{press(SDL_SCANCODE_F1), ""}, {press(SDL_SCANCODE_B, 0, SDLK_b), "b"}},
                {keys::F1, {'b', 0x30}}},
        KeyCase{"keypad without Num Lock moves",
                {{press(SDL_SCANCODE_KP_8), ""}, {press(SDL_SCANCODE_KP_0), ""}}, {keys::Up, keys::Ins}},
        KeyCase{"keypad with Num Lock types its digit once",
                {{press(SDL_SCANCODE_KP_8, kNum), "8"}, {press(SDL_SCANCODE_KP_8, kNum | kShift), ""}},
                {{'8', 0x48}, keys::Up}},
        KeyCase{"AltGr types text",
                {{press(SDL_SCANCODE_Q, KMOD_MODE, SDLK_q), "@"}}, {{'@', 0x10}}},
        KeyCase{"a character outside ASCII as its code page 437 code",
                {{press(SDL_SCANCODE_E, 0, SDLK_e), "\xC3\xA9"}, {press(SDL_SCANCODE_APOSTROPHE), "\xC3\xBC"}},
                {{0x82, 0x12}, {0x81, 0x28}}},
        KeyCase{"characters without a code, and symbols of control codes, are dropped",
                {{press(SDL_SCANCODE_E, 0, SDLK_e), "\xE2\x82\xAC"}, {press(SDL_SCANCODE_A), "\xE2\x98\xBA"}},
                {}},
        KeyCase{"full screen keys reach the program not at all",
                {{press(SDL_SCANCODE_F11), ""}, {press(SDL_SCANCODE_RETURN, kAlt), "\r"}}, {}}));

TEST(KeyInput, TextWithoutAPressHasNoScanCode) {
    // No press has reached this KeyInput, so there is no scan code to pair with the text and both
    // keys carry 0. The two letters also show that one text event can deliver several keys.
    KeyInput input;
    const auto typed = input.textInput("ab");
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0], (PcKey{'a', 0}));
    EXPECT_EQ(typed[1], (PcKey{'b', 0}));
}

// Both Enter keys toggle when Alt is held, and Alt on either side counts, while Enter without Alt
// has to stay an ordinary key for the program. The strokes above check the other half: F11 and
// Alt+Enter deliver nothing, even when text comes with the press.
TEST(KeyInput, FullScreenKeys) {
    EXPECT_TRUE(host::window::togglesFullScreen(press(SDL_SCANCODE_F11)));
    EXPECT_TRUE(host::window::togglesFullScreen(press(SDL_SCANCODE_RETURN, KMOD_RALT)));
    EXPECT_TRUE(host::window::togglesFullScreen(press(SDL_SCANCODE_KP_ENTER, kAlt)));
    EXPECT_FALSE(host::window::togglesFullScreen(press(SDL_SCANCODE_RETURN)));
    EXPECT_FALSE(host::window::togglesFullScreen(press(SDL_SCANCODE_F10)));
}

// The table agrees with the program's key vocabulary: each letter's row
// types it with the scan code the US keyboard has, and its Ctrl and Alt
// columns are the pairs the platform names.
TEST(KeyTable, LettersAgreeWithThePlatformVocabulary) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // SDL numbers the letter scancodes in sequence from A, so 'c' looks up SDL_SCANCODE_A + 2.
        const auto* row = host::window::findKeyRow(SDL_Scancode(SDL_SCANCODE_A + (letter - 'a')));
        // The checks below dereference the row, so a missing one has to end the test here.
        ASSERT_NE(row, nullptr) << letter;
        EXPECT_EQ(row->pcScan, platform::scanCodeOfAscii(uint8_t(letter))) << letter;
        EXPECT_EQ(row->pc().ctrl.key, platform::ctrlKey(letter)) << letter;
        EXPECT_EQ(row->pc().alt.key, platform::altKey(letter)) << letter;
        // A plain letter is marked as text, which leaves its character to the text event; were it
        // a key of its own, the press would deliver the letter as well and it would come twice.
        EXPECT_EQ(row->pc().plain.kind, platform::KeyCell::Kind::Text) << letter;
    }
}

TEST(KeyTable, EachScancodeHasOneRowAndTextKeysTheirScanCode) {
    std::set<int> seen;
    for (const auto& row : host::window::keyTable()) {
        // insert reports false in second when the scancode is already in the set, which is how a
        // repeated row is caught.
        EXPECT_TRUE(seen.insert(row.scancode).second) << SDL_GetScancodeName(row.scancode);
        EXPECT_NE(row.pcScan, 0) << SDL_GetScancodeName(row.scancode);
        const auto& pc = row.pc();
        for (const auto* cell : {&pc.plain, &pc.shift, &pc.ctrl, &pc.alt})
            if (cell->kind == platform::KeyCell::Kind::Key && cell->key.character == 0) {
                // A key whose character is 0 is known by its scan code alone, as Ctrl+Left is {0,
                // 0x73}. With 0 in both halves the program could not tell which key it was.
                EXPECT_NE(cell->key.scan, 0) << SDL_GetScancodeName(row.scancode);
            }
    }
}

} // namespace
#endif
