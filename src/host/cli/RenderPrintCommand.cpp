/*
 * Reads a captured print job and writes one of its pages as a PNG. The job is read whole into
 * memory up to a fixed limit, parsed into pages, and the chosen page is checked for existence,
 * dots and size before its picture is built, so a refused job writes no file. Exit code 2 stands
 * for a command line that cannot be met, 1 for a job that cannot be read or drawn, and both reach
 * the caller as a CLI::RuntimeError.
 */
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

#include "printjob/PageImage.h"
#include "image/PngWriter.h"
#include "printjob/PrintJobReader.h"
#include "host/OutputFile.h"
#include "host/cli/Commands.h"

namespace muravel::host {

namespace {

// Larger than any print job of many pages (a page of the graph is 28 KB, a
// letter page at 600 dpi 4 MB); a bigger file is no print job. The bytes are
// counted as they are read, so a device or a pipe that never ends stops here.
constexpr size_t kLargestJob = 32 * 1024 * 1024;
// The picture of one page is held whole: a letter page at 600 dpi fits.
constexpr uint64_t kLargestPicture = 64ULL * 1024 * 1024;

struct RenderPrintOptions {
    std::string jobPath;
    std::string pngPath;
    int page = 1;
};

std::string readJob(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before any byte arrived is no failure; the same read
        // is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close() may change errno, so the read's error is kept before the descriptor is given
            // back.
            const int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot read " + path + ": " + std::strerror(error));
        }
        if (n == 0) break;
        // Tested before the append, so bytes never grows past kLargestJob; a job of exactly that
        // size is still accepted.
        if (bytes.size() + size_t(n) > kLargestJob) {
            ::close(fd);
            throw std::runtime_error(path + " holds more than " + std::to_string(kLargestJob / (1024 * 1024)) +
                                     " MB; that is no print job");
        }
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return bytes;
}

const char* languageName(printjob::PrintedPage::Language language) {
    switch (language) {
    case printjob::PrintedPage::Language::Pcl: return "PCL raster";
    case printjob::PrintedPage::Language::EscP: return "ESC/P bit image";
    case printjob::PrintedPage::Language::None: break;
    }
    return "no graphics";
}

int runRenderPrint(const RenderPrintOptions& options, std::ostream& out, std::ostream& err) {
    // Compared before anything is read or written, since writing the picture over the job would
    // destroy the input.
    if (const std::optional<std::string> refused = outputOverInput("--png", options.pngPath, options.jobPath)) {
        err << "muravel render-print: " << *refused << '\n';
        return 2;
    }
    try {
        // Only the page asked for keeps its dots.
        const printjob::PrintJob job = printjob::readPrintJob(readJob(options.jobPath), printjob::ReadOptions{size_t(options.page)});
        for (const std::string& note : job.notes) err << "muravel render-print: note: " << note << '\n';
        if (!job.refused.empty()) {
            err << "muravel render-print: " << options.jobPath << ": " << job.refused << "; that is no print job\n";
            return 1;
        }
        if (job.pages.empty()) {
            err << "muravel render-print: " << options.jobPath << " holds no page to print\n";
            return 1;
        }
        // A job of 2 pages asked for page 3 ends here with code 2. Together with the check for an
        // empty job and the option's PositiveNumber test, this keeps the index page - 1 below
        // within the list.
        if (options.page > int(job.pages.size())) {
            err << "muravel render-print: --page " << options.page << ": the job has " << job.pages.size()
                << (job.pages.size() == 1 ? " page\n" : " pages\n");
            return 2;
        }
        const printjob::PrintedPage& page = job.pages[size_t(options.page - 1)];
        if (page.width == 0 || page.height == 0) {
            err << "muravel render-print: page " << options.page << " is blank; nothing written\n";
            return 1;
        }
        // The size is worked out from the page alone, before pageImage allocates the pixels.
        if (printjob::pageImagePixels(page) > kLargestPicture) {
            err << "muravel render-print: page " << options.page << " is too large to draw\n";
            return 1;
        }
        const printjob::PageImage image = printjob::pageImage(page);
        image::writePng(options.pngPath, image::IndexedImage{image.width, image.height, image.pixels, printjob::kPaperAndInk});
        out << "page " << options.page << " of " << job.pages.size() << ": " << languageName(page.language) << ", "
            << page.width << " x " << page.height << " dots at " << page.dotsPerInchX;
        // The second resolution is written only when it differs: a page of 60 by 72 dots per inch
        // reads "60 x 72 dpi", one of 150 both ways just "150 dpi".
        if (page.dotsPerInchY != page.dotsPerInchX) out << " x " << page.dotsPerInchY;
        out << " dpi, written to " << options.pngPath << " (" << image.width << " x " << image.height << " pixels at "
            << image.pixelsPerInch << " dpi)\n";
        return 0;
    } catch (const std::bad_alloc&) {
        throw;  // main() says it for every command
    } catch (const std::exception& error) {
        err << "muravel render-print: " << error.what() << '\n';
        return 1;
    }
}

} // namespace

void addRenderPrintCommand(CLI::App& app) {
    // The options bind to members of this object and are filled in when the command line is
    // parsed, after this function has returned. The callback's copy of the pointer keeps the
    // object alive until then.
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
