/*
 * Lets the user edit one line of text in place on the active page, with the screen cells
 * themselves as the working copy. editField() finds the page and the cursor through the BIOS,
 * shows the buffer, then handles one key at a time until one ends the edit; Field does the cell
 * moves and reads. The buffer stays as given until the loop is over, which is what lets Alt+R
 * bring the first text back. Only then is it filled from the cells, which are recoloured, and the
 * cursor gets its former shape again.
 */
#include "textui/FieldEditor.h"

#include "platform/Keys.h"
#include "platform/BiosData.h"
#include "platform/Pc.h"
#include "textui/CellAccess.h"
#include "textui/VideoAdapter.h"

namespace muravel::textui {

namespace bios = platform::bios;

using platform::pc;
using platform::Registers;

namespace {

struct CursorShape {
    uint8_t start = 0;
    uint8_t end = 0;
};

// The insert cursor is the taller one; the monochrome cell has 14 scan
// lines, the colour cell 8.
CursorShape shapeFor(bool insertMode) {
    const platform::AdapterKind kind = videoState().kind;
    if (kind == platform::AdapterKind::Mda || kind == platform::AdapterKind::Hercules) return insertMode ? CursorShape{6, 13} : CursorShape{12, 13};
    return insertMode ? CursorShape{3, 7} : CursorShape{6, 7};
}

void setCursorShape(CursorShape shape) {
    Registers r;
    r.setAh(0x01);
    r.setCh(shape.start);
    r.setCl(shape.end);
    pc().int10(r);
}

// Flags count as set when their low byte is 1.
bool flagSet(int16_t flag) { return (flag & 0xFF) == 1; }

uint8_t capital(uint8_t c, bool upperCase) { return upperCase && c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; }

// Looks at single characters, not at their order, so 1-+E passes.
bool numericCharacter(uint8_t c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'E' || c == 'e';
}

// The field's place on the active page and the state of one edit.
struct Field {
    uint16_t segment = 0;
    uint16_t firstOffset = 0;
    uint8_t page = 0;
    int width = 0;
    int row = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    int cursor = 0;  // column of the cursor
    bool insertMode = false;
    bool upperCase = false;
    uint8_t editAttribute = 0;

    uint16_t offsetOf(int col) const { return uint16_t(firstOffset + 2 * (col - firstColumn)); }
    uint8_t characterAt(int col) const { return readCellByte(segment, offsetOf(col)); }

    void moveCursor() const {
        Registers r;
        r.setAh(0x02);
        r.setBh(page);
        // The BIOS counts rows and columns from 0, the field from 1.
        r.setDh(uint8_t(row - 1));
        r.setDl(uint8_t(cursor - 1));
        pc().int10(r);
    }

    void show(const std::string& text) const {
        for (int i = 0; i < width; ++i)
            writeCellWord(segment, offsetOf(firstColumn + i),
                          uint16_t(editAttribute << 8 | capital(uint8_t(text[size_t(i)]), upperCase)));
    }

    void clear() const {
        for (int col = firstColumn; col <= lastColumn; ++col)
            writeCellWord(segment, offsetOf(col), uint16_t(editAttribute << 8 | ' '));
    }

    // Del: the cells right of the cursor move one to the left with their
    // colours; the last cell's character becomes a blank.
    void deleteAtCursor() const {
        // Runs left to right, so that each cell is read before it is overwritten.
        for (int col = cursor; col < lastColumn; ++col)
            writeCellWord(segment, offsetOf(col), readCellWord(segment, offsetOf(col + 1)));
        writeCellByte(segment, offsetOf(lastColumn), ' ');
    }

    // Insert: the cells from the cursor on move one to the right; the last
    // cell's character is lost.
    void openAtCursor() const {
        // Runs right to left; the other way the cursor's cell would be copied over all that
        // follow. With the cursor in the last cell nothing moves.
        for (int col = lastColumn - 1; col >= cursor; --col)
            writeCellWord(segment, offsetOf(col + 1), readCellWord(segment, offsetOf(col)));
    }

    // End: after the last non-blank character, the last cell when that one
    // is not blank, the first when the field is all blank.
    int endColumn() const {
        // In a field from column 40, 33C and three blanks give column 43.
        for (int col = lastColumn; col >= firstColumn; --col)
            if (characterAt(col) != ' ') return col == lastColumn ? col : col + 1;
        return firstColumn;
    }
};

} // namespace

void editField(std::string& buffer, int16_t& textLength, int16_t& exitCode, int16_t numericOnly, int16_t upperCase,
               int16_t doneAttribute, int16_t editAttribute, int16_t row, int16_t column) {
    if (videoState().videoSegment == 0) detectVideoAdapter();

    Field field;
    Registers mode;
    mode.setAh(0x0F);
    pc().int10(mode);
    field.page = mode.bh();
    const int bytesPerRow = 2 * mode.ah();
    const uint16_t pageLength = pc().peekWord(bios::kDataSegment, bios::kPageLength);
    // The page length is in bytes and one segment step is 16 bytes: pages of 4096 bytes lie 0x100
    // apart, so with the first at 0xB800, page 1 is at 0xB900.
    field.segment = uint16_t(videoState().videoSegment + field.page * (pageLength / 16));

    Registers shape;
    shape.setAh(0x03);
    shape.setBh(field.page);
    pc().int10(shape);
    const CursorShape before{shape.ch(), shape.cl()};
    field.insertMode = int8_t(uint8_t(before.end - before.start)) >= 4;

    // An empty buffer returns here with textLength and exitCode not written, so the caller must
    // set them beforehand.
    if (buffer.empty()) return;

    field.width = int(buffer.size());
    field.row = row;
    field.firstColumn = column;
    field.lastColumn = column + field.width - 1;
    field.firstOffset = uint16_t((row - 1) * bytesPerRow + 2 * (column - 1));
    field.upperCase = flagSet(upperCase);
    field.editAttribute = uint8_t(editAttribute & 0xFF);
    const bool numeric = flagSet(numericOnly);

    field.show(buffer);
    field.cursor = field.firstColumn;

    int16_t code = 0;
    bool ended = false;
    bool reshape = true;  // the cursor shape is set again after Ins
    bool place = true;    // the cursor is moved again after most keys
    while (!ended) {
        if (reshape) setCursorShape(shapeFor(field.insertMode));
        if (reshape || place) field.moveCursor();
        reshape = false;
        place = true;

        Registers key;
        key.setAh(0x00);
        pc().int16(key);
        const uint8_t character = key.al();
        const uint8_t scanCode = key.ah();

        if (character == 0x08) {
            if (field.cursor == field.firstColumn) {
                code = 8;
                ended = true;
            } else {
                --field.cursor;
                field.deleteAtCursor();
            }
        } else if (character == 0) {
            switch (scanCode) {
            case platform::scan::Left:
                if (field.cursor == field.firstColumn) {
                    code = -int16_t(scanCode);
                    ended = true;
                } else {
                    --field.cursor;
                }
                break;
            case platform::scan::Right:
                if (field.cursor == field.lastColumn) {
                    code = -int16_t(scanCode);
                    ended = true;
                } else {
                    ++field.cursor;
                }
                break;
            case platform::scan::Del:
                field.deleteAtCursor();
                break;
            case platform::scan::Home:
                field.cursor = field.firstColumn;
                break;
            case platform::scan::End:
                field.cursor = field.endColumn();
                break;
            case 0x2E:  // Alt+C
                field.clear();
                field.cursor = field.firstColumn;
                break;
            case 0x13:  // Alt+R
                field.show(buffer);
                place = false;
                break;
            case platform::scan::Ins:
                field.insertMode = !field.insertMode;
                reshape = true;
                break;
            default:
                // Keys without a character end with their negated scan code, which keeps them
                // apart from character codes: F1, scan code 0x3B, gives -59.
                code = -int16_t(scanCode);
                ended = true;
                break;
            }
        } else if (character < 0x20) {
            // Enter ends with 13, Esc with 27. The buffer takes the cells' text either way, so the
            // caller has to go by the exit code.
            code = character;
            ended = true;
        } else if (numeric && !numericCharacter(character)) {
            place = false;
        } else {
            // The gap is opened first: after the write, the new character would be copied on and
            // the old one would be gone.
            if (field.insertMode) field.openAtCursor();
            const uint8_t typed = capital(character, field.upperCase);
            writeCellByte(field.segment, field.offsetOf(field.cursor), typed);
            // A character typed into the last cell ends the edit by itself, with its code after
            // capitalising: a small a gives 65 when upperCase is set.
            if (field.cursor == field.lastColumn) {
                code = typed;
                ended = true;
            } else {
                ++field.cursor;
            }
        }
    }

    exitCode = code;
    for (int i = 0; i < field.width; ++i) buffer[size_t(i)] = char(field.characterAt(field.firstColumn + i));
    // The buffer keeps its full width, trailing blanks included, while textLength stops at the
    // last non-blank: 33C and three blanks give 3.
    const size_t lastText = buffer.find_last_not_of(' ');
    textLength = int16_t(lastText == std::string::npos ? 0 : lastText + 1);
    // Character and colours are written together here, so 0xFF is a real attribute and does not
    // act as KeepAttribute.
    const uint16_t done = uint16_t((doneAttribute & 0xFF) << 8);
    for (int i = 0; i < field.width; ++i)
        writeCellWord(field.segment, field.offsetOf(field.firstColumn + i), uint16_t(done | uint8_t(buffer[size_t(i)])));
    // An Ins pressed during the edit does not carry over, since the next edit takes its mode from
    // the shape put back here.
    setCursorShape(before);
}

} // namespace muravel::textui
