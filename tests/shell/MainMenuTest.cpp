#include <gtest/gtest.h>

#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "shell/MenuScreenTest.h"

using namespace muravel;
namespace keys = platform::keys;

namespace {

std::vector<platform::TextCell> rowsOneTo24(std::vector<platform::TextCell> cells) {
    for (int col = 0; col < 80; ++col) cells[size_t(24 * 80 + col)] = {};
    return cells;
}

// Runs the program with the keys, capturing the screen at every key wait.
struct MenuRun {
    std::vector<std::vector<platform::TextCell>> screens;
    host::ScriptRunResult result;
};
MenuRun run(const std::vector<platform::PcKey>& keys) {
    MenuRun r;
    host::ScriptFrontend frontend(keys);
    frontend.onWait = [&](const platform::Pc& pc) { r.screens.push_back(platform::visibleTextCells(pc)); };
    r.result = host::runScripted(frontend);
    return r;
}

TEST(MainMenu, ShowsTheMenuCellForCellWithItsAttributes) {
    const MenuRun r = run({});
    ASSERT_EQ(r.screens.size(), 1u);
    const auto expected = expectedMenuScreen().cells;
    const auto actual = r.screens[0];
    EXPECT_EQ(rowsOneTo24(actual), rowsOneTo24(expected)) << describeDifferences(rowsOneTo24(expected), rowsOneTo24(actual));
    // The maker's notice fills row 25 in cyan on black.
    for (int col = 0; col < 80; ++col) EXPECT_EQ(actual[size_t(24 * 80 + col)].attribute, 0x03);
}

TEST(MainMenu, KeysItDoesNotUseChangeNothing) {
    const std::vector<platform::PcKey> ignored = {platform::asciiKey('0'), platform::asciiKey('a'), platform::asciiKey('Z'),
                                                  platform::asciiKey('.'), platform::asciiKey(' '), keys::Esc,
                                                  keys::F1,  keys::Up, keys::Down, keys::Left, keys::Right, keys::Enter,
                                                  platform::altKey('c')};
    const MenuRun r = run(ignored);
    ASSERT_EQ(r.screens.size(), ignored.size() + 1);
    for (const auto& screen : r.screens) EXPECT_EQ(screen, r.screens[0]);
    EXPECT_TRUE(r.result.scriptEnded);
}

TEST(MainMenu, NineLeavesAClearedGreyOnBlackScreenAndExitCodeZero) {
    const MenuRun r = run({platform::asciiKey('9')});
    EXPECT_TRUE(r.result.exited);
    EXPECT_EQ(r.result.exitCode, 0);
    for (const auto& cell : platform::visibleTextCells(platform::pc())) EXPECT_EQ(cell, (platform::TextCell{' ', 0x07}));
}

TEST(MainMenu, KeysTypedWhileTheScreenIsDrawnAreDiscarded) {
    host::ScriptFrontend frontend({platform::asciiKey('a')});
    frontend.typeAhead({platform::asciiKey('9')});
    const auto result = host::runScripted(frontend);
    EXPECT_FALSE(result.exited);
    EXPECT_TRUE(result.scriptEnded);
}

} // namespace
