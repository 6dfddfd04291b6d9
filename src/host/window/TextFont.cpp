/*
 * Presents the platform's 8x16 and 9x16 character sets as glyph sources for the text renderer,
 * choosing between them by cell width.
 */
#include "host/window/TextFont.h"

#include "platform/Font.h"

namespace muravel::host::window {

namespace {

// The platform's character set seen as the text mode's character generator.
class CharacterSetGlyphs final : public GlyphSource {
public:
    explicit CharacterSetGlyphs(const platform::CharacterSet& set) : set_(set) {}
    int cellWidth() const override { return set_.cellWidth; }
    int cellHeight() const override { return set_.cellHeight; }
    uint16_t row(uint8_t code, int y) const override { return set_.row(code, y); }

private:
    // Held by reference, so the set must outlive this object.
    const platform::CharacterSet& set_;
};

} // namespace

const GlyphSource& textModeGlyphs(bool nineDotCell) {
    // Both are built at the first call and last until exit, so callers may keep the returned
    // reference.
    static const CharacterSetGlyphs eightDots(platform::font8x16());
    static const CharacterSetGlyphs nineDots(platform::font9x16());
    return nineDotCell ? nineDots : eightDots;
}

} // namespace muravel::host::window
