#pragma once
#include <string>
#include <vector>

#include "platform/CodePage437.h"
#include "platform/TextScreen.h"

// A screen built by hand from what the menu must show, to compare with the
// cells the program wrote; the difference prints row by row.
struct ExpectedScreen {
    std::vector<muravel::platform::TextCell> cells = std::vector<muravel::platform::TextCell>(80 * 25);

    void fill(int top, int left, int bottom, int right, uint8_t attribute, uint8_t character = ' ') {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) cells[size_t((r - 1) * 80 + c - 1)] = {character, attribute};
    }
    void text(int row, int column, const std::string& utf8, uint8_t attribute) {
        size_t at = size_t((row - 1) * 80 + column - 1);
        for (char c : muravel::platform::toCp437(utf8)) cells[at++] = {uint8_t(c), attribute};
    }
};

std::string describeDifferences(const std::vector<muravel::platform::TextCell>& expected,
                                const std::vector<muravel::platform::TextCell>& actual);
ExpectedScreen expectedMenuScreen(const std::string& height = " 108", const std::string& listen = " 120",
                                  const std::string& floor = "33C", const std::string& side = "45",
                                  const std::string& rear = "55D", const std::string& resolution = "MED   ");
