/*
 * Reads the format from a path's ending and the pixel size from text such as 1600x1000, returning
 * nothing for what it cannot accept and, for sizes, putting the reason in error.
 */
#include "plot/PictureFormat.h"

#include <charconv>

namespace muravel::plot {

std::optional<PictureFormat> pictureFormatOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder, as in "out.d/plan".
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    std::string ext;
    for (char c : path.substr(dot + 1)) ext += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "svg") return PictureFormat::Svg;
    if (ext == "pdf") return PictureFormat::Pdf;
    if (ext == "png") return PictureFormat::Png;
    return std::nullopt;
}

std::optional<PictureSize> pictureSizeOf(std::string_view text, std::string& error) {
    const size_t x = text.find_first_of("xX");
    const auto whole = [](std::string_view t, int& v) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The number must fill the whole part: "16a" stops early and fails, as does an empty side.
        return !t.empty() && ec == std::errc() && end == t.data() + t.size();
    };
    PictureSize size;
    if (x == std::string_view::npos || !whole(text.substr(0, x), size.width) ||
        !whole(text.substr(x + 1), size.height)) {
        error = "give the width and height in pixels, WxH, as 1600x1000";
        return std::nullopt;
    }
    if (size.width < 1 || size.height < 1 || size.width > kMaxPictureSide || size.height > kMaxPictureSide) {
        error = "each side must be 1 to " + std::to_string(kMaxPictureSide) + " pixels";
        return std::nullopt;
    }
    // Widened before multiplying, so the product is not limited to int.
    if ((long long)size.width * size.height > kMaxPicturePixels) {
        error = "at most " + std::to_string(kMaxPicturePixels / 1'000'000) + " million pixels in all";
        return std::nullopt;
    }
    return size;
}

} // namespace muravel::plot
