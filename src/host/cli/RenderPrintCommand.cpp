#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "host/PageImage.h"
#include "host/PngWriter.h"
#include "host/PrintJobReader.h"
#include "host/cli/Commands.h"

namespace muravel::host {

namespace {

// Larger than any print job of a few pages; a bigger file is no print job.
constexpr std::streamoff kLargestJob = 512LL * 1024 * 1024;
// The picture of one page is held whole: a letter page at 600 dpi fits.
constexpr uint64_t kLargestPicture = 64ULL * 1024 * 1024;

struct RenderPrintOptions {
    std::string jobPath;
    std::string pngPath;
    int page = 1;
};

std::string readJob(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size > kLargestJob) throw std::runtime_error(path + " is too large to be a print job");
    in.seekg(0);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return bytes;
}

const char* languageName(PrintedPage::Language language) {
    switch (language) {
    case PrintedPage::Language::Pcl: return "PCL raster";
    case PrintedPage::Language::EscP: return "ESC/P bit image";
    case PrintedPage::Language::None: break;
    }
    return "no graphics";
}

int runRenderPrint(const RenderPrintOptions& options, std::ostream& out, std::ostream& err) {
    try {
        const PrintJob job = readPrintJob(readJob(options.jobPath));
        for (const std::string& note : job.notes) err << "muravel render-print: note: " << note << '\n';
        if (job.pages.empty()) {
            err << "muravel render-print: " << options.jobPath << " holds no page to print\n";
            return 1;
        }
        if (options.page > int(job.pages.size())) {
            err << "muravel render-print: --page " << options.page << ": the job has " << job.pages.size()
                << (job.pages.size() == 1 ? " page\n" : " pages\n");
            return 2;
        }
        const PrintedPage& page = job.pages[size_t(options.page - 1)];
        if (page.width == 0 || page.height == 0) {
            err << "muravel render-print: page " << options.page << " is blank; nothing written\n";
            return 1;
        }
        if (pageImagePixels(page) > kLargestPicture) {
            err << "muravel render-print: page " << options.page << " is too large to draw\n";
            return 1;
        }
        const PageImage image = pageImage(page);
        writePng(options.pngPath, IndexedImage{image.width, image.height, image.pixels, kPaperAndInk});
        out << "page " << options.page << " of " << job.pages.size() << ": " << languageName(page.language) << ", "
            << page.width << " x " << page.height << " dots at " << page.dotsPerInchX;
        if (page.dotsPerInchY != page.dotsPerInchX) out << " x " << page.dotsPerInchY;
        out << " dpi, written to " << options.pngPath << " (" << image.width << " x " << image.height << " pixels at "
            << image.pixelsPerInch << " dpi)\n";
        return 0;
    } catch (const std::exception& error) {
        err << "muravel render-print: " << error.what() << '\n';
        return 1;
    }
}

} // namespace

void addRenderPrintCommand(CLI::App& app) {
    auto options = std::make_shared<RenderPrintOptions>();
    CLI::App* command = app.add_subcommand(
        "render-print",
        "Show a print job as the page it prints: reads what the program sent to a printer port (LPTn.PRN, or\n"
        "'muravel curve --print'), PCL raster graphics or ESC/P bit images, and writes the page as a PNG in\n"
        "black on white. Dot-matrix dots (1/60 by 1/72 inch) become blocks of square pixels, so the picture\n"
        "has the page's true proportions.");
    command->add_option("FILE", options->jobPath, "The print job")->required()->check(CLI::ExistingFile);
    command->add_option("--png", options->pngPath, "Where to write the page's picture")->required()->type_name("OUT");
    command->add_option("--page", options->page, "Which page of the job, from 1 (a port's file collects every job)")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command->callback([options]() {
        const int code = runRenderPrint(*options, std::cout, std::cerr);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

} // namespace muravel::host
