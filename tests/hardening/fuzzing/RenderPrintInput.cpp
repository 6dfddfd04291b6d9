// A print job through render-print: the reader, keeping the dots of the page
// asked for alone, then that page drawn as the picture the command writes.
// Beyond "no fault" within the fuzzer's memory and time limits: the job's
// pages are counted, and sized, the same whatever page is asked for, and
// only that page keeps dots; a page too large to draw is
// refused before any memory is taken for it; the picture has the size the
// command reports, only paper and ink, a whole number of pixels per dot each
// way, and as much ink as the page has dots, each a full block.
//
// Input: one byte choosing the page (1 to 4), then the job's bytes.
#include "hardening/fuzzing/FuzzInputs.h"
#include "printjob/PageImage.h"
#include "printjob/PrintJobReader.h"

namespace muravel::hardening {

namespace {
// The command draws no picture of more pixels than this.
constexpr uint64_t kLargestPicture = 64ULL * 1024 * 1024;

uint64_t dotsOf(const printjob::PrintedPage& page) {
    uint64_t dots = 0;
    for (const auto& row : page.rows)
        for (const uint8_t byte : row) dots += uint64_t(__builtin_popcount(byte));
    return dots;
}
} // namespace

std::string renderPrintInput(FuzzInput input) {
    if (input.empty()) return {};
    const size_t wanted = 1 + input[0] % 4;
    const std::string_view bytes(reinterpret_cast<const char*>(input.data() + 1), input.size() - 1);
    // The page asked for, and another one: each read keeps one page's dots.
    const printjob::PrintJob job = printjob::readPrintJob(bytes, printjob::ReadOptions{wanted});
    const printjob::PrintJob other = printjob::readPrintJob(bytes, printjob::ReadOptions{wanted % 4 + 1});
    if (job.pages.size() != other.pages.size() || job.refused != other.refused)
        return "reading another page counts a different number of pages";
    if (!job.refused.empty() || job.pages.size() < wanted) return {};
    for (size_t n = 0; n < job.pages.size(); ++n) {
        const auto& page = job.pages[n];
        if (page.width != other.pages[n].width || page.height != other.pages[n].height)
            return "page " + std::to_string(n + 1) + " has another size when another page is read";
        if (n + 1 != wanted && dotsOf(page) != 0) return "page " + std::to_string(n + 1) + " kept its dots";
    }
    const printjob::PrintedPage& page = job.pages[wanted - 1];
    if (page.width == 0 || page.height == 0) return {};
    const uint64_t pixels = printjob::pageImagePixels(page);
    if (pixels > kLargestPicture) return {};  // refused by the command
    const printjob::PageImage image = printjob::pageImage(page);
    if (uint64_t(image.width) * uint64_t(image.height) != pixels || image.pixels.size() != pixels)
        return "the picture is " + std::to_string(image.width) + " by " + std::to_string(image.height) + ", not " +
               std::to_string(pixels) + " pixels";
    uint64_t ink = 0;
    for (const uint8_t p : image.pixels) {
        if (p > 1) return "a pixel neither paper nor ink";
        ink += p;
    }
    const uint64_t dots = dotsOf(page);
    if (dots == 0) return ink == 0 ? std::string() : "ink on a page without dots";
    if (page.dotsPerInchX <= 0 || page.dotsPerInchY <= 0 || image.pixelsPerInch % page.dotsPerInchX != 0 ||
        image.pixelsPerInch % page.dotsPerInchY != 0)
        return "a dot is not a whole block of pixels at " + std::to_string(image.pixelsPerInch) + " pixels per inch";
    const uint64_t block = uint64_t(image.pixelsPerInch / page.dotsPerInchX) * uint64_t(image.pixelsPerInch / page.dotsPerInchY);
    if (ink != dots * block)
        return std::to_string(ink) + " ink pixels for " + std::to_string(dots) + " dots of " + std::to_string(block);
    return {};
}

} // namespace muravel::hardening
