// The first menu as a file, tests/data/screens/menu.txt: 25 lines of its text
// (code page 437 shown as Unicode), a blank line, then 25 lines of its
// attributes in hexadecimal. The frontends that cannot run these tests (the
// web page in a browser) compare what they show with the same file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "shell/MenuScreenTest.h"

namespace {

std::string goldenPath() { return std::string(MURAVEL_TEST_DATA) + "/screens/menu.txt"; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string screenFileOf(const std::vector<muravel::platform::TextCell>& cells) {
    std::string text, attributes;
    char hex[3];
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const auto& cell = cells[size_t(row * 80 + column)];
            text += muravel::platform::utf8(muravel::platform::cp437ToUnicode(cell.character));
            std::snprintf(hex, sizeof hex, "%02X", cell.attribute);
            attributes += hex;
        }
        text += "\n";
        attributes += "\n";
    }
    return text + "\n" + attributes;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Rows 1 to 24 as the menu is built by hand in the menu's tests (row 25 holds
// the maker's notice, which those tests check apart).
TEST(MenuGolden, FileHoldsTheMenuAsItMustBe) {
    const auto file = linesOf(readFile(goldenPath()));
    const auto expected = linesOf(screenFileOf(expectedMenuScreen().cells));
    ASSERT_EQ(file.size(), 51u);
    ASSERT_EQ(expected.size(), 51u);
    for (size_t row = 0; row < 24; ++row) {
        EXPECT_EQ(file[row], expected[row]) << "text of row " << row + 1;
        EXPECT_EQ(file[26 + row], expected[26 + row]) << "attributes of row " << row + 1;
    }
    std::string cyanOnBlack;
    for (int column = 0; column < 80; ++column) cyanOnBlack += "03";
    EXPECT_EQ(file[26 + 24], cyanOnBlack) << "the notice's row is cyan on black";
}

TEST(MenuGolden, ProgramShowsTheFileAtStart) {
    muravel::host::ScriptFrontend frontend;
    std::vector<muravel::platform::TextCell> shown;
    frontend.onWait = [&](const muravel::platform::Pc& pc) {
        if (shown.empty()) shown = muravel::platform::visibleTextCells(pc);
    };
    muravel::host::runScripted(frontend);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(readFile(goldenPath()), screenFileOf(shown))
        << describeDifferences(expectedMenuScreen().cells, shown);
}

} // namespace
