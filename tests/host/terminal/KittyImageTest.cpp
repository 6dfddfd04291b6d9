/*
 * Takes apart the byte strings that kittyPicture() and kittyRemoval() return, to check their
 * control keys and the picture inside without a terminal. parse() splits a string into commands
 * and the bytes around them. The tests skip the first command, a deletion, join the payloads of
 * the rest, and pass the text through unbase64() and the fixtures' PNG reader. What comes out is
 * compared with the screen that went in.
 */
#include "host/terminal/KittyImage.h"

#include <gtest/gtest.h>

#include <map>

#include "host/terminal/GraphPicture.h"
#include "host/terminal/PictureFixtures.h"

namespace muravel::host::terminal {
namespace {

using platform::GraphMode;

// Gathers six bits per character and emits a byte whenever eight are waiting; `count` is how many
// are not yet emitted. For "Zg==", Z is 25 and g is 32, so bits becomes 25 * 64 + 32 = 1632 with
// count 12, and 1632 >> 4 is 102, the letter f. The four bits left over are dropped.
std::string unbase64(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else continue;  // padding
        bits = bits << 6 | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char(bits >> count & 255);
        }
    }
    return out;
}

// One graphics command: its control keys and its payload.
struct KittyCommand {
    std::map<std::string, std::string> keys;
    std::string payload;
};

// The commands of a picture's bytes, with what surrounds them.
struct ParsedPicture {
    std::string before, after;
    std::vector<KittyCommand> commands;
};

ParsedPicture parse(const std::string& bytes) {
    ParsedPicture out;
    size_t at = 0;
    while (true) {
        const size_t start = bytes.find("\x1b_G", at);
        if (start == std::string::npos) break;
        // Set for the first command only; bytes between two later commands are not kept anywhere.
        if (out.commands.empty()) out.before = bytes.substr(0, start);
        const size_t end = bytes.find("\x1b\\", start);
        const std::string body = bytes.substr(start + 3, end - start - 3);
        const size_t semicolon = body.find(';');
        KittyCommand command;
        const std::string keys = body.substr(0, semicolon);
        for (size_t k = 0; k < keys.size();) {
            // The last pair has no comma after it, so it runs to the end of the keys; k then
            // passes the size and the loop stops.
            const size_t comma = std::min(keys.find(',', k), keys.size());
            const std::string pair = keys.substr(k, comma - k);
            command.keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            k = comma + 1;
        }
        if (semicolon != std::string::npos) command.payload = body.substr(semicolon + 1);
        out.commands.push_back(command);
        at = end + 2;
    }
    out.after = bytes.substr(at);
    return out;
}

TEST(KittyImage, Base64AsTheProtocolCarriesIt) {
    // The lengths cover all three endings: no padding, one sign and two. The last case gives its
    // length of 3 explicitly, or the string would stop at the zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xff\x00\x80", 3), "/wCA"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(base64(bytes), text);
}

TEST(KittyImage, ThePayloadDecodesBackToTheCanvasPixelsInEveryMode) {
    std::vector<platform::PixelScreen> screens;
    for (auto mode : {GraphMode::Ega640x350, GraphMode::Cga640x200, GraphMode::Herc720x348}) {
        screens.push_back(testing::sampleScreen(mode));
        // Noise does not compress: a payload of many chunks.
        auto noisy = testing::blankScreen(mode);
        // A fixed seed gives the same noise in every run. The pixel comes from the upper bits
        // because the low bits of such a generator repeat after a short cycle.
        uint32_t seed = 12345;
        for (auto& pixel : noisy.pixels) {
            seed = seed * 1103515245u + 12345u;
            pixel = uint8_t(seed >> 16) % uint8_t(noisy.colourCount);
        }
        screens.push_back(noisy);
    }
    size_t chunks = 0;
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        const auto picture = parse(kittyPicture(screen, TerminalView{25, 80, {}, 0, 0}).bytes);
        // The literal is split after the escape because \x takes every hex digit that follows, so
        // a 7 written directly behind it would become part of the number.
        EXPECT_EQ(picture.before, "\x1b" "7\x1b[H");  // cursor saved, then home: the top left cell
        EXPECT_EQ(picture.after, "\x1b" "8");
        ASSERT_GE(picture.commands.size(), 2u);
        // An earlier picture is deleted first.
        EXPECT_EQ(picture.commands[0].keys.at("a"), "d");
        EXPECT_EQ(picture.commands[0].keys.at("i"), std::to_string(kGraphImageId));
        const auto& first = picture.commands[1];
        EXPECT_EQ(first.keys.at("a"), "T");
        EXPECT_EQ(first.keys.at("f"), "100");
        EXPECT_EQ(first.keys.at("C"), "1");  // the cursor stays
        EXPECT_EQ(first.keys.at("q"), "2");  // no replies
        EXPECT_EQ(first.keys.at("c"), "80");
        EXPECT_EQ(first.keys.at("r"), "25");
        std::string payload;
        for (size_t i = 1; i < picture.commands.size(); ++i) {
            const auto& chunk = picture.commands[i];
            EXPECT_LE(chunk.payload.size(), kKittyChunk);
            EXPECT_EQ(chunk.keys.at("m"), i + 1 < picture.commands.size() ? "1" : "0");
            EXPECT_EQ(chunk.keys.at("q"), "2");
            // Four base64 characters make three whole bytes, so only the last chunk may end in the
            // middle of a group.
            if (i + 1 < picture.commands.size()) {
                EXPECT_EQ(chunk.payload.size() % 4, 0u);
            }
            payload += chunk.payload;
        }
        EXPECT_EQ(testing::firstDifference(testing::readPngBytes(unbase64(payload)), screen), "");
        chunks = std::max(chunks, picture.commands.size() - 1);
    }
    EXPECT_GT(chunks, 20u) << "no picture needed many chunks";
}

TEST(KittyImage, AKnownCellSizeSendsThePictureAtTheCellAreasSize) {
    const auto screen = testing::sampleScreen(GraphMode::Ega640x350);
    const auto picture = parse(kittyPicture(screen, TerminalView{25, 80, {10, 20}, 0, 0}).bytes);
    std::string payload;
    for (size_t i = 1; i < picture.commands.size(); ++i) payload += picture.commands[i].payload;
    const auto decoded = testing::readPngBytes(unbase64(payload));
    EXPECT_EQ(decoded.width, 800);
    EXPECT_EQ(decoded.height, 500);
    // The width grows from 640 to 800, so output column x shows canvas column x * 640 / 800: 319
    // gives 255, the line, and 318 gives 254, which is black. Output row 200 shows canvas row 140,
    // clear of the other lines there.
    EXPECT_EQ(decoded.at(319, 200), 0xAA5500u);  // the vertical grid line at x = 255, now 319
    EXPECT_EQ(decoded.at(318, 200), 0u);
}

TEST(KittyImage, RemovalDeletesTheImageAndItsData) {
    EXPECT_EQ(kittyRemoval(), "\x1b_Ga=d,d=I,i=" + std::to_string(kGraphImageId) + ",q=2\x1b\\");
}

} // namespace
} // namespace muravel::host::terminal
