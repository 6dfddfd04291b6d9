// Build-time tool: turns the distribution's PSF console fonts into the code
// page 437 character sets the PC draws its text with. Each font carries a
// Unicode table, so every code finds its glyph by the character it shows;
// where the first font lacks one, the next font given for that cell size is
// asked. A code no font covers stops the build rather than guessing a shape.
//
//   muravel_font_converter OUT.inc NAME HEIGHT FONT[,FONT...] [NAME HEIGHT FONT[,FONT...]]...
//
// OUT.inc holds one `constexpr uint8_t NAME[256 * HEIGHT]` per set, the scan
// lines of each glyph top to bottom, bit 7 the leftmost pixel.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CodePage437.h"

namespace {

struct PsfFont {
    std::string path;
    int width = 0;
    int height = 0;
    int bytesPerGlyph = 0;
    std::vector<uint8_t> glyphData;
    std::map<char32_t, int> glyphOf;  // single code points only; sequences are skipped
};

void addMapping(PsfFont& font, char32_t c, int glyph) { font.glyphOf.emplace(c, glyph); }

std::vector<uint8_t> readGzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + got);
    const bool failed = got < 0;
    gzclose(file);
    if (failed) throw std::runtime_error("cannot read " + path);
    return data;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

// PSF version 1: two magic bytes, mode, glyph height; 256 or 512 glyphs of
// 8 pixels' width; the Unicode table is 16-bit little-endian, FFFEh starts a
// sequence, FFFFh ends a glyph's entry.
void parsePsf1(PsfFont& font, const std::vector<uint8_t>& d) {
    const uint8_t mode = d[2];
    font.width = 8;
    font.height = d[3];
    font.bytesPerGlyph = font.height;
    const int count = (mode & 0x01) ? 512 : 256;
    const size_t glyphBytes = size_t(count) * size_t(font.bytesPerGlyph);
    if (d.size() < 4 + glyphBytes) throw std::runtime_error(font.path + ": truncated glyphs");
    font.glyphData.assign(d.begin() + 4, d.begin() + 4 + long(glyphBytes));
    if (!(mode & 0x06)) throw std::runtime_error(font.path + ": no Unicode table");
    size_t at = 4 + glyphBytes;
    for (int glyph = 0; glyph < count && at + 1 < d.size(); ++glyph) {
        bool inSequence = false;
        while (at + 1 < d.size()) {
            const uint16_t u = uint16_t(d[at] | d[at + 1] << 8);
            at += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE) inSequence = true;
            else if (!inSequence) addMapping(font, char32_t(u), glyph);
        }
    }
}

// PSF version 2: a 32-byte header of little-endian words; the Unicode table
// is UTF-8, FEh starts a sequence, FFh ends a glyph's entry.
void parsePsf2(PsfFont& font, const std::vector<uint8_t>& d) {
    if (d.size() < 32) throw std::runtime_error(font.path + ": truncated header");
    const uint32_t headerSize = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
    font.bytesPerGlyph = int(le32(d, 20));
    font.height = int(le32(d, 24));
    font.width = int(le32(d, 28));
    const size_t glyphBytes = size_t(count) * size_t(font.bytesPerGlyph);
    if (d.size() < headerSize + glyphBytes) throw std::runtime_error(font.path + ": truncated glyphs");
    font.glyphData.assign(d.begin() + long(headerSize), d.begin() + long(headerSize + glyphBytes));
    if (!(flags & 1)) throw std::runtime_error(font.path + ": no Unicode table");
    size_t at = headerSize + glyphBytes;
    for (uint32_t glyph = 0; glyph < count && at < d.size(); ++glyph) {
        bool inSequence = false;
        while (at < d.size()) {
            const uint8_t b = d[at];
            if (b == 0xFF) { ++at; break; }
            if (b == 0xFE) { inSequence = true; ++at; continue; }
            char32_t c = b;
            size_t length = 1;
            if (b >= 0xF0) { c = b & 0x07; length = 4; }
            else if (b >= 0xE0) { c = b & 0x0F; length = 3; }
            else if (b >= 0xC0) { c = b & 0x1F; length = 2; }
            for (size_t k = 1; k < length && at + k < d.size(); ++k) c = (c << 6) | (d[at + k] & 0x3F);
            at += length;
            if (!inSequence) addMapping(font, c, int(glyph));
        }
    }
}

PsfFont loadFont(const std::string& path) {
    PsfFont font;
    font.path = path;
    const std::vector<uint8_t> d = readGzip(path);
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) parsePsf1(font, d);
    else if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) parsePsf2(font, d);
    else throw std::runtime_error(path + ": not a PSF font");
    return font;
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> parts;
    std::stringstream in(list);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Characters the fonts know only under a neighbouring code point: the
// pointers at 10h and 11h are drawn as the solid triangles.
std::vector<char32_t> aliasesOf(char32_t u) {
    switch (u) {
    case 0x25BA: return {0x25B6, 0x25B8};
    case 0x25C4: return {0x25C0, 0x25C2};
    default: return {};
    }
}

// A glyph of another height fitted to the cell: each cell row is the union
// of the font rows that fall on it, so thin strokes survive a shrink.
void fitGlyph(const uint8_t* glyph, int fromHeight, uint8_t* rows, int height) {
    for (int r = 0; r < height; ++r) {
        const int first = r * fromHeight / height;
        const int last = std::max(first, (r + 1) * fromHeight / height - 1);
        uint8_t bits = 0;
        for (int s = first; s <= last; ++s) bits |= glyph[s];
        rows[r] = bits;
    }
}

bool isBlankCharacter(char32_t c) { return c == 0x0020 || c == 0x00A0; }

// Whether a font's glyph for `c` is doubtful: empty for a character that is
// not a blank, or drawn the same as another character of code page 437 in
// that font. Reduced fonts draw the double box lines with the single ones and
// the triangle with the arrow, and some 8-line faces carry Greek letters that
// are copies of other glyphs. A doubtful glyph is used only where no font
// has a sound one.
bool isDoubtful(const PsfFont& font, char32_t c, const uint8_t* glyph) {
    if (isBlankCharacter(c)) return false;
    const size_t size = size_t(font.bytesPerGlyph);
    if (std::all_of(glyph, glyph + size, [](uint8_t b) { return b == 0; })) return true;
    for (int code = 0; code < 256; ++code) {
        const char32_t other = muravel::platform::cp437ToUnicode(uint8_t(code));
        if (other == c || isBlankCharacter(other)) continue;
        const auto it = font.glyphOf.find(other);
        if (it == font.glyphOf.end()) continue;
        if (std::memcmp(font.glyphData.data() + size_t(it->second) * size, glyph, size) == 0) return true;
    }
    return false;
}

// Fonts are asked in the order given, first for a sound glyph of the
// character itself, then of one of its aliases, and only then for a
// doubtful one. Fonts of the cell's height come first in practice; a taller
// one fills in what they lack.
bool findGlyph(const std::vector<PsfFont>& fonts, char32_t u, uint8_t* rows, int height, std::string& source) {
    std::vector<char32_t> candidates{u};
    for (char32_t alias : aliasesOf(u)) candidates.push_back(alias);
    for (const bool acceptDoubtful : {false, true}) {
        for (char32_t c : candidates) {
            for (const auto& font : fonts) {
                const auto it = font.glyphOf.find(c);
                if (it == font.glyphOf.end()) continue;
                const uint8_t* glyph = font.glyphData.data() + size_t(it->second) * size_t(font.bytesPerGlyph);
                const bool doubtful = isDoubtful(font, c, glyph);
                if (doubtful && !acceptDoubtful) continue;
                fitGlyph(glyph, font.height, rows, height);
                source = font.path.substr(font.path.find_last_of('/') + 1);
                if (c != u) source += " as another character";
                if (doubtful) source += ", doubtful";
                return true;
            }
        }
    }
    return false;
}

void writeSet(std::ostream& out, const std::string& name, int height, const std::vector<PsfFont>& fonts) {
    std::vector<uint8_t> rows(size_t(256) * size_t(height), 0);
    std::vector<std::string> sources(256);
    std::string missing;
    for (int code = 0; code < 256; ++code) {
        const char32_t u = muravel::platform::cp437ToUnicode(uint8_t(code));
        if (!findGlyph(fonts, u, rows.data() + size_t(code) * size_t(height), height, sources[size_t(code)])) {
            char entry[32];
            std::snprintf(entry, sizeof entry, " %02Xh (U+%04X)", unsigned(code), unsigned(u));
            missing += entry;
        }
    }
    if (!missing.empty()) throw std::runtime_error(name + ": no font has a glyph for" + missing);
    out << "// " << name << ": code page 437, 8 x " << height << " cells, from";
    for (const auto& f : fonts) out << " " << f.path.substr(f.path.find_last_of('/') + 1);
    out << "\nconstexpr uint8_t " << name << "[256 * " << height << "] = {\n";
    for (int code = 0; code < 256; ++code) {
        out << "   ";
        for (int y = 0; y < height; ++y) {
            char byte[8];
            std::snprintf(byte, sizeof byte, " 0x%02X,", rows[size_t(code) * size_t(height) + size_t(y)]);
            out << byte;
        }
        out << "  // " << code << " " << sources[size_t(code)] << "\n";
    }
    out << "};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::cerr << "usage: " << argv[0] << " OUT.inc NAME HEIGHT FONT[,FONT...] [NAME HEIGHT FONT[,FONT...]]...\n";
        return 2;
    }
    try {
        std::ostringstream out;
        out << "// Generated at build time from the distribution's console fonts; do not edit.\n\n";
        for (int a = 2; a + 2 < argc; a += 3) {
            const std::string name = argv[a];
            const int height = std::stoi(argv[a + 1]);
            std::vector<PsfFont> fonts;
            for (const auto& path : splitList(argv[a + 2])) {
                PsfFont font = loadFont(path);
                if (font.width != 8)
                    throw std::runtime_error(path + ": glyphs are " + std::to_string(font.width) + " pixels wide, wanted 8");
                fonts.push_back(std::move(font));
            }
            if (fonts.empty()) throw std::runtime_error(name + ": no font given");
            writeSet(out, name, height, fonts);
        }
        const std::string outPath = argv[1];
        const std::string temporary = outPath + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary);
            file << out.str();
            if (!file) throw std::runtime_error("cannot write " + temporary);
        }
        if (std::rename(temporary.c_str(), outPath.c_str()) != 0) throw std::runtime_error("cannot write " + outPath);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
