#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace muravel::platform {

// The Unicode character each code page 437 code shows as on the PC screen,
// the graphic symbols of codes 01h to 1Fh and 7Fh included (00h shows blank).
char32_t cp437ToUnicode(uint8_t code);
// The code page 437 code of a Unicode character, where it has one.
std::optional<uint8_t> unicodeToCp437(char32_t c);
// UTF-8 of one code point.
std::string utf8(char32_t c);

} // namespace muravel::platform

namespace muravel::platform {
// A UTF-8 text as code page 437 bytes: how the program writes its screen
// texts readably ("├──┤") while the screen holds the PC's bytes. A character
// without a code becomes '?'.
std::string toCp437(std::string_view utf8Text);
// Code page 437 bytes as UTF-8.
std::string fromCp437(std::string_view bytes);
} // namespace muravel::platform
