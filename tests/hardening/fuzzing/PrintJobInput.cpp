// The print-job reader of render-print on any bytes. Beyond "no fault" (and
// the fuzzer's own limits on memory and time): every page stays within the
// largest page, its rows within its width, a page with graphics has its dot
// densities, and every note says something.
//
// Input: the job's bytes.
#include "hardening/fuzzing/FuzzInputs.h"
#include "printjob/PrintJobReader.h"

namespace muravel::hardening {

std::string printJobInput(FuzzInput input) {
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    const printjob::PrintJob job = printjob::readPrintJob(bytes);
    for (size_t n = 0; n < job.pages.size(); ++n) {
        const printjob::PrintedPage& page = job.pages[n];
        const std::string which = "page " + std::to_string(n + 1) + ": ";
        if (page.width < 0 || page.height < 0 || page.width > printjob::kMaxPageDots || page.height > printjob::kMaxPageDots)
            return which + "size " + std::to_string(page.width) + " by " + std::to_string(page.height);
        if (page.rows.size() > size_t(printjob::kMaxPageDots)) return which + std::to_string(page.rows.size()) + " rows";
        for (const auto& row : page.rows)
            if (row.size() > size_t(printjob::kMaxPageDots / 8)) return which + "a row of " + std::to_string(row.size()) + " bytes";
        bool dots = false;
        for (const auto& row : page.rows)
            for (uint8_t byte : row) dots = dots || byte != 0;
        if (dots && (page.language == printjob::PrintedPage::Language::None || page.dotsPerInchX <= 0 || page.dotsPerInchY <= 0))
            return which + "dots without a printer language or dot density";
    }
    for (const auto& note : job.notes)
        if (note.empty()) return "an empty note";
    return {};
}

} // namespace muravel::hardening
