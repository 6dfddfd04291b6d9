#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace muravel::platform {

// What a file operation answers: whether it worked and, when it did not,
// the reason in the host's words ("No space left on device").
struct FileOutcome {
    bool ok = true;
    std::string reason;
};

// What is written: text may go to a terminal, binary output (a picture, a
// print job) is refused there, where it would only garble the screen.
enum class OutputKind { Text, Binary };

// What an output may be written to in place, besides standard output and
// the regular files that are replaced: anything (a device, a FIFO, which
// waits for its reader, a socket), or only a device, opened without waiting
// for it; a FIFO or a socket is then refused as "not a regular file or a
// device". The program's own settings file takes only files and devices, so
// that the set-up never waits on a FIFO nobody reads.
enum class InPlaceTargets { Any, DevicesOnly };

// The one way the program writes a file, with one set of rules:
// - a regular file, or the regular file a symbolic link leads to, is replaced
//   whole: the output goes to a name of its own made beside the real target
//   (the target's name cut short where it would not fit, and six random
//   characters), is flushed to the disk and renamed over it, so the link
//   stays a link and a failure leaves the old file as it was. A hard link is
//   not followed: the other names of the old file keep its old contents. The
//   new file keeps the old one's mode (and owner, where that may be given); a
//   new file gets the mode the umask allows. A read-only file is refused;
// - a regular file in a folder that takes no new file (no write right on the
//   folder), and the regular file another process's descriptor leads to
//   (/proc/PID/fd/N), are written in place from their start and cut to the
//   output's length at the end: a failure there leaves a part;
// - a link to a file that does not exist yet creates that file;
// - anything else (a device, a FIFO, a socket, /dev/stdout, /dev/fd/N) is
//   written in place and never replaced; "-" is standard output;
// - binary output to standard output that is a terminal is refused;
// - a failure (a full disk, the file-size limit, where SIGXFSZ is held off and
//   the write fails with EFBIG) answers its reason and leaves nothing beside
//   the target; an exception the producer throws (std::bad_alloc among them)
//   goes on to the caller once the temporary file is removed; a signal that
//   ends the program mid-write removes the temporary file before the program
//   ends by it.
FileOutcome writeOutput(std::string_view path, std::string_view bytes, OutputKind kind,
                        InPlaceTargets allowed = InPlaceTargets::Any);
// The same for output produced as it is written. `produce` writes to the
// stream; a write that fails makes the stream bad and the rest is dropped.
FileOutcome writeOutput(std::string_view path, OutputKind kind, const std::function<void(std::ostream&)>& produce,
                        InPlaceTargets allowed = InPlaceTargets::Any);

} // namespace muravel::platform
