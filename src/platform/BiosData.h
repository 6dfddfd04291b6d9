#pragma once
#include <cstdint>

// The BIOS data area at segment 0040h: every location the PC's BIOS and the
// program read or write, by its offset in that segment. Words are little
// endian, as the PC keeps them.
namespace muravel::platform::bios {

inline constexpr uint16_t kDataSegment = 0x0040;

// Keyboard: the ring buffer of (scan code << 8 | character) words and the
// two pointers into it, offsets in this segment.
inline constexpr uint16_t kKeyboardHead = 0x1A;         // word: the next key to read
inline constexpr uint16_t kKeyboardTail = 0x1C;         // word: where the next key goes
inline constexpr uint16_t kKeyboardBuffer = 0x1E;       // 16 words, up to 3Dh
inline constexpr uint16_t kKeyboardBufferEnd = 0x3E;    // one past the buffer's last word
inline constexpr uint16_t kKeyboardBufferStartPointer = 0x80;  // word: where the buffer starts
inline constexpr uint16_t kKeyboardBufferEndPointer = 0x82;    // word: one past its end

// Video.
inline constexpr uint16_t kVideoMode = 0x49;        // byte: the current BIOS mode number
inline constexpr uint16_t kColumns = 0x4A;          // word: characters per row
inline constexpr uint16_t kPageLength = 0x4C;       // word: bytes of one text page
inline constexpr uint16_t kPageOffset = 0x4E;       // word: the active page's start in video memory
inline constexpr uint16_t kCursorPositions = 0x50;  // 8 words, one per page: column, then row
inline constexpr uint16_t kCursorEndLine = 0x60;    // byte: the cursor's bottom scan line
inline constexpr uint16_t kCursorStartLine = 0x61;  // byte: the cursor's top scan line
inline constexpr uint16_t kActivePage = 0x62;       // byte: the page shown
inline constexpr uint16_t kCrtcPort = 0x63;         // word: 3B4h monochrome, 3D4h colour
inline constexpr uint16_t kRowsMinusOne = 0x84;     // byte: text rows minus one (EGA and later)

// The cursor column and row bytes of a page (0 to 7).
inline constexpr uint16_t cursorColumnOf(int page) { return uint16_t(kCursorPositions + 2 * (page & 7)); }
inline constexpr uint16_t cursorRowOf(int page) { return uint16_t(kCursorPositions + 1 + 2 * (page & 7)); }

} // namespace muravel::platform::bios
