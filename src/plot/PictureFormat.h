#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace muravel::plot {

// The kinds of picture the renderer writes, chosen by a file's extension.
enum class PictureFormat { Svg, Pdf, Png };

// .svg, .pdf or .png, in any case; nullopt for any other name.
std::optional<PictureFormat> pictureFormatOf(std::string_view path);

// The largest PNG side, and the most pixels a PNG may hold (the picture is
// drawn in memory, four bytes a pixel, before it is encoded).
inline constexpr int kMaxPictureSide = 20000;
inline constexpr long long kMaxPicturePixels = 100'000'000;

// A PNG's size as typed, "WxH"; nullopt with the reason in error for a text
// that is not two whole numbers from 1 to kMaxPictureSide, or that holds more
// than kMaxPicturePixels in all.
struct PictureSize {
    int width = 1600, height = 1000;
};
std::optional<PictureSize> pictureSizeOf(std::string_view text, std::string& error);

} // namespace muravel::plot
