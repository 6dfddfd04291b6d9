#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace muravel::host::terminal {

// Base64 with padding, as the kitty graphics protocol carries its payload.
std::string base64(std::string_view bytes);

// The kitty graphics commands that show a PNG at the cursor over `columns`
// by `rows` cells: the payload in chunks of at most 4096 bytes, the cursor
// left where it is (C=1) and the terminal's replies suppressed (q=2).
std::string kittyTransmit(std::string_view png, uint32_t imageId, int columns, int rows);
// Deletes the image and frees its data.
std::string kittyDelete(uint32_t imageId);

inline constexpr size_t kKittyChunk = 4096;

} // namespace muravel::host::terminal
