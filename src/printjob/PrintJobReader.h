#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace muravel::printjob {

// One sheet as it comes out of the printer: a grid of dots from the top left
// of the printable area, at the printer's dot densities.
struct PrintedPage {
    enum class Language { None, Pcl, EscP };
    Language language = Language::None;
    int dotsPerInchX = 0;  // 0 on a page without graphics
    int dotsPerInchY = 0;
    int width = 0;         // dots reached by the graphics, paper included
    int height = 0;
    // Row by row, 8 dots a byte with the leftmost in bit 7; a row may be
    // shorter than the width (the rest is paper).
    std::vector<std::vector<uint8_t>> rows;

    bool dot(int x, int y) const;
    void setDot(int x, int y);
    void orRow(int y, int x, std::string_view bytes);  // x a multiple of 8
};

// What a print job holds: its sheets in order, and what the reader met but
// does not draw (text, commands it does not know), each said once.
struct PrintJob {
    std::vector<PrintedPage> pages;
    std::vector<std::string> notes;
    // Set when the job went beyond what the reader takes (too many pages):
    // reading stopped there, and this says why.
    std::string refused;
};

// The largest page drawn, in dots each way; graphics beyond are cut off.
inline constexpr int kMaxPageDots = 16384;
// The most pages a job may hold.
inline constexpr size_t kMaxPages = 10000;
// Every page is kept: drawn, as the default; or only the one numbered (from
// 1), the others counted with their sizes but without their dots, so that a
// job of many pages needs the memory of one.
struct ReadOptions {
    size_t onlyPage = 0;
};

// Reads a print job for an HP PCL printer (raster graphics, compression
// modes 0 to 3) or an Epson ESC/P printer (8-dot bit-image graphics), and
// lays out what each page prints. The language is told from each page's
// first escape sequence; a form feed (or a PCL reset) ends a page. Any
// bytes at all are read without failing: what cannot be drawn becomes a note,
// a job of more than kMaxPages pages stops there (PrintJob::refused).
PrintJob readPrintJob(std::string_view bytes, ReadOptions options = {});

} // namespace muravel::printjob
