#include "host/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/TextFiles.h"

namespace muravel::host {

namespace {

[[noreturn]] void cannotWrite(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot write " + path + ": " + reason);
}

// A device or a pipe (a printer node, /dev/stdout) takes the output in place.
bool isDeviceOrPipe(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

void writeInPlace(const std::string& path, const std::function<void(std::ostream&)>& write) {
    std::ofstream out(path, std::ios::binary);
    if (!out) cannotWrite(path, std::strerror(errno));
    write(out);
    out.flush();
    if (!out) cannotWrite(path, std::strerror(errno));
}

} // namespace

void writeOutputFile(const std::string& path, std::string_view bytes) {
    if (isDeviceOrPipe(path)) {
        writeInPlace(path, [&](std::ostream& out) { out.write(bytes.data(), std::streamsize(bytes.size())); });
        return;
    }
    const platform::FileOutcome written = platform::replaceWholeFile(path, bytes);
    if (!written.ok) cannotWrite(path, written.reason);
}

void writeOutputFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
    if (isDeviceOrPipe(path)) {
        writeInPlace(path, write);
        return;
    }
    // A name of our own beside the target, made exclusively, so nothing that
    // already lies there (a link someone left) is written through.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) cannotWrite(path, std::strerror(errno));
    fchmod(fd, 0644);
    ::close(fd);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) write(out);
    out.close();
    if (!out) {
        const int error = errno;
        std::remove(temporary.c_str());
        cannotWrite(path, error ? std::strerror(error) : "write failed");
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        cannotWrite(path, std::strerror(error));
    }
}

} // namespace muravel::host
