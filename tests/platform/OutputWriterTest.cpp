// Every kind of place an output can land on, written whole and streamed.
// Each row runs in a child process of its own, so that what it changes (its
// standard output, the umask, a file-size limit, a signal, a mount) stays
// there.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "support/FileContents.h"
#include "platform/OutputWriter.h"

namespace fs = std::filesystem;
using muravel::platform::FileOutcome;
using muravel::platform::OutputKind;
using muravel::platform::writeOutput;

namespace {

// lstat does not follow a link, so a row that expects a link or a device sees the entry itself and
// not what it leads to. When the call fails the struct keeps its zeroes: st_mode is 0, S_ISCHR and
// S_ISFIFO answer false, and a comparison with an expected mode fails.
struct stat lstatOf(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info;
}

// Bytes of every value, more than a pipe or a write buffer holds at once.
std::string payload(size_t size) {
    std::string bytes(size, '\0');
    // The step of 7 is odd, so it runs through the byte values, and i / 251 shifts the pattern:
    // byte 0 is 0, byte 1 is 7, byte 256 is (1792 + 1) & 0xFF = 1. Without that shift the bytes
    // would repeat every 256, and a lost or doubled block of 4096 would go unseen; with it such a
    // block moves what follows by 16 or 17.
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A private character device like one of the system's, made in the scratch
// folder; empty when this user may not make one or the folder does not
// allow devices to be opened.
fs::path privateDevice(const fs::path& dir, const char* name, unsigned minor) {
    const fs::path node = dir / name;
    // Making a device node needs a privilege, so an ordinary user gets the empty path here and the
    // row is skipped.
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return {};
    // A node that could be made may still not open, as on a file system mounted with nodev. Only
    // an attempt to open it tells, and the node is removed again when that fails.
    const int fd = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        fs::remove(node);
        return {};
    }
    ::close(fd);
    return node;
}

// What descriptor 1 of the child is. Inherited leaves the test's own in place and captures
// nothing; with the other three, runRow collects what arrives there into Outcome::captured.
enum class StandardOutput { Inherited, File, Pipe, Terminal };

// The rows are written with designated initialisers, which must keep the order of these fields; a
// field left out keeps its default. runRow calls setUp, inChild and reportFromChild, the test
// itself calls check. setUp has no default, so each row must give one; check may stay empty if
// nobody calls it.
struct Row {
    std::string name;
    OutputKind kind = OutputKind::Text;
    StandardOutput standardOutput = StandardOutput::Inherited;
    // Makes what the row writes to in the scratch folder; answers the path
    // given to the writer, or empty to skip the row (with the reason in
    // `skipped`).
    std::function<std::string(const fs::path& dir, std::string& skipped)> setUp;
    // In the child, before the write (limits, mounts); answers false to skip.
    std::function<bool(const fs::path& dir)> inChild = [](const fs::path&) { return true; };
    // In the child, after the write: what the parent needs to see of a place
    // only the child sees.
    std::function<std::string(const fs::path& dir)> reportFromChild = [](const fs::path&) { return std::string(); };
    // rows() compares against a payload of this same 200 * 1024 bytes. A row with another size has
    // to build its own expected bytes, as the signal row does.
    size_t bytes = 200 * 1024;
    // Sends SIGTERM to the child while it writes: from inside the producer when streamed, from a
    // second thread when the output is written whole.
    bool raiseSignalMidWrite = false;
    // Checks the outcome: the child's status, the writer's reason (empty when
    // it wrote), what reached standard output, the child's report.
    std::function<void(const fs::path& dir, int status, const std::string& reason, const std::string& captured,
                       const std::string& report)>
        check;
};

// What runRow learned about one row. For a skipped row `reason` holds why it was skipped;
// otherwise it is the writer's reason, and `status` is the raw value from waitpid, to be read with
// the W macros.
struct Outcome {
    int status = 0;
    std::string reason;
    std::string captured;
    std::string report;
    bool skipped = false;
};

// Reads a descriptor to its end on a thread of its own.
class Collector {
public:
    // The thread works on `this`, so the object must stay where it was built and finish() must be
    // called before it goes: destroying a std::thread not yet joined ends the program. Reading
    // stops at end of file or at an error other than EINTR; the latter is how a pseudo-terminal's
    // master reports on Linux that its last slave descriptor is closed (EIO).
    explicit Collector(int fd) : fd_(fd), thread_([this] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) bytes_.append(buffer, size_t(n));
            else if (n < 0 && errno == EINTR) continue;
            else break;
        }
    }) {}
    std::string finish() {
        // Joining first makes bytes_ complete and lets it be read without a lock. It returns only
        // when every write end is closed, so the caller must have closed its own copy.
        thread_.join();
        ::close(fd_);
        return bytes_;
    }

private:
    int fd_;
    std::string bytes_;
    // Declared last because members are built in this order: the thread may start reading at once
    // and needs fd_ and bytes_ to exist already.
    std::thread thread_;
};

// Goes on after a short write, so a text longer than a pipe can take at once still arrives whole.
// An error ends it quietly with the rest unsent.
void writeText(int fd, const std::string& text) {
    std::string_view rest(text);
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0) return;
        rest.remove_prefix(size_t(n));
    }
}

// Runs setUp in this process, forks a child that does the write, and gathers three things from it:
// its exit status, an answer over a pipe (the reason, a newline, the report) and what it sent to
// standard output. Exit code 0 means written, 1 refused, 3 that the row could not be prepared; a
// child ended by a signal has no exit code.
Outcome runRow(const Row& row, bool streamed, const fs::path& dir) {
    Outcome outcome;
    std::string skipped;
    // Runs before the fork and before the pipes exist. So what it opens stays open in the parent
    // until check, a process it starts is the parent's to wait for, and such a process holds no
    // copy of a pipe end that would delay the end of file.
    const std::string path = row.setUp(dir, skipped);
    if (path.empty()) {
        outcome.skipped = true;
        outcome.reason = skipped;
        return outcome;
    }

    // -1 means there is no such end: Inherited has neither, and File has only the write end, its
    // contents being read from the file afterwards.
    int captureRead = -1, captureWrite = -1;
    if (row.standardOutput == StandardOutput::Pipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return outcome;
        captureRead = ends[0];
        captureWrite = ends[1];
    } else if (row.standardOutput == StandardOutput::Terminal) {
        // The master end takes the place of the pipe's read end. O_NOCTTY keeps the terminal from
        // becoming the test's controlling terminal, and the slave may be opened only after grantpt
        // and unlockpt.
        captureRead = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (captureRead < 0 || grantpt(captureRead) != 0 || unlockpt(captureRead) != 0) return outcome;
        captureWrite = ::open(ptsname(captureRead), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw {};
        tcgetattr(captureWrite, &raw);
        // In its normal mode a terminal rewrites output, turning a newline into carriage return
        // and newline. Raw mode passes the bytes unchanged, so the captured text can be compared
        // byte for byte.
        cfmakeraw(&raw);
        tcsetattr(captureWrite, TCSANOW, &raw);
    } else if (row.standardOutput == StandardOutput::File) {
        // Neither O_CREAT nor O_TRUNC: the row's setUp makes stdout.txt, and what it holds must
        // survive. O_APPEND puts the output after it.
        captureWrite = ::open((dir / "stdout.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    int resultEnds[2];
    if (pipe2(resultEnds, O_CLOEXEC) != 0) return outcome;
    // Built before the fork so that the child finds it ready in its copy of the memory.
    const std::string bytes = payload(row.bytes);

    // The collectors start only after this. fork copies just the calling thread, and a lock held
    // by another one at that moment would stay locked in the child.
    const pid_t child = fork();
    if (child == 0) {
        ::close(resultEnds[0]);
        // /dev/stdout and /dev/fd/1 name descriptor 1 of the process that opens them, so the
        // capture end has to be put there before the writer runs.
        if (captureWrite >= 0) dup2(captureWrite, STDOUT_FILENO);
        // Fixes the mode of new files whatever the tester's umask is: 0666 & ~027 = 0640, the mode
        // the checks for new files expect.
        umask(027);
        if (!row.inChild(dir)) {
            writeText(resultEnds[1], "skip");
            // _exit and not exit, here and below: the child has a copy of the parent's unflushed
            // output and of the test framework's state, and exit would flush and tear down both a
            // second time.
            _exit(3);
        }
        std::atomic<bool> stop = false;
        std::thread signaller;
        if (row.raiseSignalMidWrite && !streamed) {
            // The whole write is one call: the signal comes from beside it as
            // soon as the temporary file is there.
            signaller = std::thread([&] {
                while (!stop) {
                    for (const auto& entry : fs::directory_iterator(dir))
                        if (entry.path().filename().string().starts_with("target.")) {
                            kill(getpid(), SIGTERM);
                            return;
                        }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
        }
        FileOutcome written;
        if (streamed) {
            written = writeOutput(path, row.kind, [&](std::ostream& out) {
                // Pieces of 1000 bytes, the last one shorter: 204800 bytes make 204 full pieces
                // and one of 800. The signal is sent before the first piece that starts at or
                // after the middle, here at 103000, when more than half has been handed to the
                // stream.
                for (size_t at = 0; at < bytes.size(); at += 1000) {
                    if (row.raiseSignalMidWrite && at >= bytes.size() / 2) kill(getpid(), SIGTERM);
                    out.write(bytes.data() + at, std::streamsize(std::min<size_t>(1000, bytes.size() - at)));
                }
            });
        } else {
            written = writeOutput(path, bytes, row.kind);
        }
        // Ends the polling when the write was over before the thread saw a temporary file; without
        // it the join below would wait for ever.
        stop = true;
        if (signaller.joinable()) signaller.join();
        // The report is made here, after the write and still in the child, because a file system
        // mounted for the child alone is gone once it exits.
        writeText(resultEnds[1], (written.ok ? "" : written.reason) + '\n' + row.reportFromChild(dir));
        _exit(written.ok ? 0 : 1);
    }
    ::close(resultEnds[1]);
    // The parent's copy of the write end must go, as that of the result pipe just did. While it is
    // open the collectors never see an end of file and finish() would not return.
    if (captureWrite >= 0) ::close(captureWrite);
    std::optional<Collector> collector;
    // emplace builds the Collector inside the optional, at its final address, which its thread
    // relies on.
    if (captureRead >= 0) collector.emplace(captureRead);
    Collector result(resultEnds[0]);
    // Waiting comes after the collectors have started: 200 KiB is more than a pipe usually holds,
    // so a child with no reader would block in its write and never exit.
    waitpid(child, &outcome.status, 0);
    const std::string answer = result.finish();
    if (collector) outcome.captured = collector->finish();
    if (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 3) {
        outcome.skipped = true;
        outcome.reason = "not permitted in a child here";
        return outcome;
    }
    // Only the first newline divides the answer, so a report may hold more of them: "No space left
    // on device\ntarget |the old file, whole\n" gives the reason before the first and keeps the
    // last in the report. A child killed by a signal has sent nothing, which leaves both empty.
    const size_t newline = answer.find('\n');
    outcome.reason = answer.substr(0, newline);
    if (newline != std::string::npos) outcome.report = answer.substr(newline + 1);
    if (row.standardOutput == StandardOutput::File) outcome.captured = contentsOf(dir / "stdout.txt");
    return outcome;
}

// Both this and refused() are false for a child ended by a signal, so a row that expects a refusal
// does not take a crash for one.
bool wrote(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
bool refused(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 1; }

constexpr const char* kOld = "the old file, whole\n";

// A row whose target is an existing file that must come through unchanged.
fs::path oldFile(const fs::path& dir, mode_t mode) {
    const fs::path target = dir / "target";
    std::ofstream(target) << kOld;
    // Set after the contents, so that a read-only mode does not stand in the way of writing them,
    // and with chmod, which the umask does not touch: 0604 or 0666 comes out exactly.
    chmod(target.c_str(), mode);
    return target;
}

// Builds the table anew at each call. The checks hold their own copies of the expected bytes, so
// they stay valid after this function has returned. Most rows also compare the full list of names
// in the folder, which is what shows a temporary file left behind.
std::vector<Row> rows() {
    std::vector<Row> table;
    const std::string written = payload(200 * 1024);

    table.push_back(Row{
        .name = "new file",
        .setUp = [](const fs::path& dir, std::string&) { return (dir / "target").string(); },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string&,
                      const std::string&) {
                EXPECT_TRUE(wrote(status)) << reason;
                EXPECT_EQ(contentsOf(dir / "target"), written);
                EXPECT_EQ(lstatOf(dir / "target").st_mode & 07777, 0640u) << "the umask's mode (027)";
                EXPECT_EQ(namesIn(dir), std::set<std::string>{"target"});
            },
    });
    table.push_back(Row{
        .name = "existing file with its mode",
        .setUp =
            [](const fs::path& dir, std::string&) {
                const fs::path target = oldFile(dir, 0604);
                // setUp and check share nothing but the folder, so values pass between them as
                // small files, which then appear in the expected names. Comparing inode numbers
                // tells replacing from rewriting: a new file made while the old one still exists
                // cannot have its number.
                std::ofstream(dir / "inode") << lstatOf(target).st_ino;
                return target.string();
            },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string&,
                      const std::string&) {
                EXPECT_TRUE(wrote(status)) << reason;
                EXPECT_EQ(contentsOf(dir / "target"), written);
                EXPECT_EQ(lstatOf(dir / "target").st_mode & 07777, 0604u) << "the old file's mode is kept";
                EXPECT_NE(std::to_string(lstatOf(dir / "target").st_ino), contentsOf(dir / "inode"))
                    << "replaced by a new file, not written over";
                EXPECT_EQ(namesIn(dir), (std::set<std::string>{"target", "inode"}));
            },
    });
    // Renaming a new file over the target would need write right only on the folder. The refusal
    // shows that the target's own mode is respected as well.
    table.push_back(Row{
        .name = "read-only file",
        .setUp = [](const fs::path& dir, std::string&) { return oldFile(dir, 0444).string(); },
        .check =
            [](const fs::path& dir, int status, const std::string& reason, const std::string&, const std::string&) {
                EXPECT_TRUE(refused(status));
                EXPECT_EQ(reason, "Permission denied");
                EXPECT_EQ(contentsOf(dir / "target"), kOld);
                EXPECT_EQ(lstatOf(dir / "target").st_mode & 07777, 0444u);
                EXPECT_EQ(namesIn(dir), std::set<std::string>{"target"});
            },
    });
    table.push_back(Row{
        .name = "directory",
        .setUp =
            [](const fs::path& dir, std::string&) {
                fs::create_directory(dir / "target");
                return (dir / "target").string();
            },
        .check =
            [](const fs::path& dir, int status, const std::string& reason, const std::string&, const std::string&) {
                EXPECT_TRUE(refused(status));
                EXPECT_EQ(reason, "Is a directory");
                EXPECT_TRUE(fs::is_directory(dir / "target"));
                EXPECT_EQ(namesIn(dir), std::set<std::string>{"target"});
            },
    });
    table.push_back(Row{
        .name = "symlink to a file",
        .setUp =
            [](const fs::path& dir, std::string&) {
                oldFile(dir, 0600);
                // A relative link text is resolved from the folder the link is in, so this names
                // the `target` beside it. Renaming over `link` itself would turn it into a file
                // and leave `target` old, which the checks would catch.
                fs::create_symlink("target", dir / "link");
                return (dir / "link").string();
            },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string&,
                      const std::string&) {
                EXPECT_TRUE(wrote(status)) << reason;
                EXPECT_TRUE(fs::is_symlink(dir / "link")) << "the link stays a link";
                EXPECT_EQ(fs::read_symlink(dir / "link"), "target");
                EXPECT_EQ(contentsOf(dir / "target"), written);
                EXPECT_EQ(lstatOf(dir / "target").st_mode & 07777, 0600u);
                EXPECT_EQ(namesIn(dir), (std::set<std::string>{"target", "link"}));
            },
    });
    table.push_back(Row{
        .name = "symlink to a missing file",
        .setUp =
            [](const fs::path& dir, std::string&) {
                // The link and the file it names are in different folders, so the result must
                // appear in `sub`. The names there are listed to show that nothing else stays
                // beside it.
                fs::create_directory(dir / "sub");
                fs::create_symlink("sub/target", dir / "link");
                return (dir / "link").string();
            },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string&,
                      const std::string&) {
                EXPECT_TRUE(wrote(status)) << reason;
                EXPECT_TRUE(fs::is_symlink(dir / "link"));
                EXPECT_EQ(contentsOf(dir / "sub" / "target"), written) << "the file the link names is made";
                EXPECT_EQ(lstatOf(dir / "sub" / "target").st_mode & 07777, 0640u);
                EXPECT_EQ(namesIn(dir / "sub"), std::set<std::string>{"target"});
            },
    });
    auto deviceRow = [](std::string name, bool throughLink, OutputKind kind) {
        return Row{
            .name = std::move(name),
            .kind = kind,
            .setUp =
                [throughLink](const fs::path& dir, std::string& skipped) {
                    // A node of the row's own, so that a writer which replaced the device by a
                    // file would spoil this copy and not the system's /dev/null.
                    const fs::path node = privateDevice(dir, "null", 3);
                    if (node.empty()) {
                        skipped = "no private device node may be made here";
                        return std::string();
                    }
                    if (!throughLink) return node.string();
                    fs::create_symlink("null", dir / "link");
                    return (dir / "link").string();
                },
            .check =
                [throughLink](const fs::path& dir, int status, const std::string& reason, const std::string&,
                              const std::string&) {
                    EXPECT_TRUE(wrote(status)) << reason;
                    const struct stat node = lstatOf(dir / "null");
                    EXPECT_TRUE(S_ISCHR(node.st_mode)) << "the device is still a device";
                    EXPECT_EQ(node.st_rdev, makedev(1, 3));
                    if (throughLink) {
                        EXPECT_TRUE(fs::is_symlink(dir / "link"));
                    }
                    // The node, and with throughLink the link as well; a further name would be a
                    // leftover of the writer.
                    EXPECT_EQ(namesIn(dir).size(), throughLink ? 2u : 1u);
                },
        };
    };
    table.push_back(deviceRow("symlink to a device", true, OutputKind::Text));
    table.push_back(deviceRow("device", false, OutputKind::Binary));
    table.push_back(Row{
        .name = "full device (/dev/full)",
        .kind = OutputKind::Binary,
        .setUp =
            [](const fs::path& dir, std::string& skipped) {
                // Opening this device succeeds and each write to it fails with ENOSPC, so the
                // error shows up only when the bytes are really sent. The writer must still report
                // it, and must not remove the node as if it were an unfinished file.
                const fs::path node = privateDevice(dir, "full", 7);
                if (node.empty()) skipped = "no private device node may be made here";
                return node.string();
            },
        .check =
            [](const fs::path& dir, int status, const std::string& reason, const std::string&, const std::string&) {
                EXPECT_TRUE(refused(status));
                EXPECT_EQ(reason, "No space left on device");
                EXPECT_TRUE(S_ISCHR(lstatOf(dir / "full").st_mode));
                EXPECT_EQ(namesIn(dir), std::set<std::string>{"full"});
            },
    });
    table.push_back(Row{
        .name = "FIFO",
        .setUp =
            [](const fs::path& dir, std::string&) {
                mkfifo((dir / "fifo").c_str(), 0600);
                // The reader: a process of its own, which copies what comes
                // through to a file.
                const pid_t reader = fork();
                if (reader == 0) {
                    const int in = ::open((dir / "fifo").c_str(), O_RDONLY);
                    const int out = ::open((dir / "read").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                    char buffer[65536];
                    ssize_t n;
                    while ((n = ::read(in, buffer, sizeof buffer)) > 0) writeText(out, std::string(buffer, size_t(n)));
                    _exit(0);
                }
                // The reader is a child of the test process, not of the writing child, so check
                // can wait for it by this number.
                std::ofstream(dir / "reader") << reader;
                return (dir / "fifo").string();
            },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string&,
                      const std::string&) {
                EXPECT_TRUE(wrote(status)) << reason;
                const pid_t reader = std::stoi(contentsOf(dir / "reader"));
                int readerStatus = 0;
                // The writer may be done while the reader is still copying; only after the reader
                // has exited is the file `read` complete.
                waitpid(reader, &readerStatus, 0);
                EXPECT_EQ(contentsOf(dir / "read"), written) << "the reader got it all";
                EXPECT_TRUE(S_ISFIFO(lstatOf(dir / "fifo").st_mode)) << "the FIFO is still a FIFO";
            },
    });
    table.push_back(Row{
        .name = "/dev/stdout as a regular file",
        .standardOutput = StandardOutput::File,
        .setUp =
            [](const fs::path& dir, std::string&) {
                std::ofstream(dir / "stdout.txt") << "keep\n";
                std::ofstream(dir / "inode") << lstatOf(dir / "stdout.txt").st_ino;
                return std::string("/dev/stdout");
            },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string& captured,
                      const std::string&) {
                EXPECT_TRUE(wrote(status)) << reason;
                // Five bytes of "keep\n" and then 204800 of output. A writer that truncated the
                // file would lose the first five; one that renamed a new file into place would
                // change the inode compared below.
                EXPECT_EQ(captured, "keep\n" + written) << "written in place, after what was there";
                EXPECT_EQ(std::to_string(lstatOf(dir / "stdout.txt").st_ino), contentsOf(dir / "inode"))
                    << "the same file, not one renamed over it";
                EXPECT_EQ(namesIn(dir), (std::set<std::string>{"stdout.txt", "inode"}));
            },
    });
    // Rows whose path stands for standard output itself, so setUp makes nothing in the folder.
    // With refusedThere the captured text must be empty: neither a part of the output nor the
    // message may reach the terminal.
    auto standardRow = [written](std::string name, std::string path, StandardOutput kindOfOutput, OutputKind kind,
                                 bool refusedThere) {
        return Row{
            .name = std::move(name),
            .kind = kind,
            .standardOutput = kindOfOutput,
            .setUp = [path](const fs::path&, std::string&) { return path; },
            .check =
                [written, refusedThere](const fs::path& dir, int status, const std::string& reason,
                                        const std::string& captured, const std::string&) {
                    if (refusedThere) {
                        EXPECT_TRUE(refused(status));
                        EXPECT_EQ(reason, "standard output is a terminal; binary output needs a file or a pipe");
                        EXPECT_EQ(captured, "");
                    } else {
                        EXPECT_TRUE(wrote(status)) << reason;
                        EXPECT_EQ(captured, written);
                    }
                    EXPECT_TRUE(namesIn(dir).empty()) << "no file named after the output";
                },
        };
    };
    table.push_back(standardRow("/dev/stdout as a pipe", "/dev/stdout", StandardOutput::Pipe, OutputKind::Binary, false));
    table.push_back(
        standardRow("/dev/stdout as a terminal, text", "/dev/stdout", StandardOutput::Terminal, OutputKind::Text, false));
    table.push_back(standardRow("/dev/stdout as a terminal, binary", "/dev/stdout", StandardOutput::Terminal,
                                OutputKind::Binary, true));
    table.push_back(standardRow("/dev/fd/1 as a pipe", "/dev/fd/1", StandardOutput::Pipe, OutputKind::Text, false));
    table.push_back(standardRow("- as a pipe", "-", StandardOutput::Pipe, OutputKind::Binary, false));
    table.push_back(standardRow("- as a terminal, text", "-", StandardOutput::Terminal, OutputKind::Text, false));
    table.push_back(standardRow("- as a terminal, binary", "-", StandardOutput::Terminal, OutputKind::Binary, true));

    table.push_back(Row{
        .name = "another process's descriptor of a longer regular file",
        .setUp =
            [](const fs::path& dir, std::string&) {
                // This process holds the file open; the writer in its child
                // names it by this process's descriptor.
                std::ofstream(dir / "held") << std::string(400 * 1024, 'x');
                // Left open on purpose: the path given to the writer is good only as long as this
                // process holds the descriptor. check finds its number in the file `fd` and closes
                // it.
                const int fd = ::open((dir / "held").c_str(), O_RDWR | O_CLOEXEC);
                std::ofstream(dir / "fd") << fd;
                // getpid() is taken before the fork and so names the parent, as in
                // /proc/1234/fd/7. The file is twice as long as the output, 400 KiB against 200,
                // so writing in place without cutting it would leave a tail of x.
                return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
            },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string&,
                      const std::string&) {
                ::close(std::stoi(contentsOf(dir / "fd")));
                EXPECT_TRUE(wrote(status)) << reason;
                EXPECT_EQ(contentsOf(dir / "held"), written) << "the output and nothing of the longer old file";
                EXPECT_EQ(namesIn(dir), (std::set<std::string>{"held", "fd"}));
            },
    });
    table.push_back(Row{
        .name = "name as long as a name may be",
        .setUp =
            [](const fs::path& dir, std::string&) {
                // With the name already at NAME_MAX there is no room for a suffix: a temporary
                // name made by adding to it would be refused as too long.
                const fs::path target = dir / std::string(NAME_MAX, 'n');
                std::ofstream(target) << kOld;
                return target.string();
            },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string&,
                      const std::string&) {
                EXPECT_TRUE(wrote(status)) << reason;
                EXPECT_EQ(contentsOf(dir / std::string(NAME_MAX, 'n')), written);
                EXPECT_EQ(namesIn(dir), std::set<std::string>{std::string(NAME_MAX, 'n')});
            },
    });
    // A file anyone may write in a folder the user may not write in: no
    // temporary file can be made beside it, so it is written in place.
    table.push_back(Row{
        .name = "writable file in a folder without write right",
        .setUp =
            [](const fs::path& dir, std::string&) {
                const fs::path target = oldFile(dir, 0666);
                std::ofstream(target, std::ios::app) << std::string(300 * 1024, 'o');  // longer than the output
                std::ofstream(dir / "inode") << lstatOf(target).st_ino;
                return target.string();
            },
        .inChild =
            [](const fs::path& dir) {
                // Root is not held back by permission bits, so it has to become another user. The
                // order is fixed: groups first, then the group, then the user, because after
                // setuid the right to change the others is gone. An ordinary user takes the write
                // right from its own folder instead.
                if (geteuid() == 0) return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
                return chmod(dir.c_str(), 0555) == 0;
            },
        .check =
            [written](const fs::path& dir, int status, const std::string& reason, const std::string&,
                      const std::string&) {
                // The child's chmod acts on the real folder and outlives it. The write right must
                // be back before the test can delete what is inside.
                chmod(dir.c_str(), 0755);
                EXPECT_TRUE(wrote(status)) << reason;
                EXPECT_EQ(contentsOf(dir / "target"), written) << "the output, cut to its length";
                EXPECT_EQ(std::to_string(lstatOf(dir / "target").st_ino), contentsOf(dir / "inode"))
                    << "written in place";
                EXPECT_EQ(lstatOf(dir / "target").st_mode & 07777, 0666u);
                EXPECT_EQ(namesIn(dir), (std::set<std::string>{"target", "inode"}));
            },
    });

    // What the parent cannot see: a folder on a small file system mounted
    // for the child alone.
    auto reportTarget = [](const fs::path& dir) {
        std::string names;
        for (const std::string& name : namesIn(dir)) names += name + ' ';
        return names + '|' + contentsOf(dir / "target");
    };
    table.push_back(Row{
        .name = "full disk",
        .setUp = [](const fs::path& dir, std::string&) { return (dir / "target").string(); },
        .inChild =
            [](const fs::path& dir) {
                // A mount namespace of its own keeps the small file system from the parent, and
                // making the mounts private stops the new one from spreading back. Both need
                // privilege; without it the row is skipped. The mount goes away with the child.
                if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
                    return false;
                // Made after the mount, which would hide a file made before; that is why setUp
                // only names the path. The 200 KiB of output cannot fit in the 64 KiB here, while
                // the short old file does.
                oldFile(dir, 0644);
                return true;
            },
        .reportFromChild = reportTarget,
        .check =
            [](const fs::path&, int status, const std::string& reason, const std::string&, const std::string& report) {
                EXPECT_TRUE(refused(status));
                EXPECT_EQ(reason, "No space left on device");
                EXPECT_EQ(report, std::string("target |") + kOld) << "the old file whole, nothing beside it";
            },
    });
    table.push_back(Row{
        .name = "file-size limit",
        .setUp = [](const fs::path& dir, std::string&) { return oldFile(dir, 0644).string(); },
        .inChild =
            [](const fs::path&) {
                // The 204800 bytes pass this limit of 4096 early on. The default action of SIGXFSZ
                // would then end the child; a writer that gets past the signal sees EFBIG, the
                // reason expected below. The limit counts for files only, so the answer still goes
                // through the pipe.
                const rlimit limit{4096, 4096};
                return setrlimit(RLIMIT_FSIZE, &limit) == 0;
            },
        .check =
            [](const fs::path& dir, int status, const std::string& reason, const std::string&, const std::string&) {
                EXPECT_TRUE(refused(status)) << "ended by a message, not by SIGXFSZ";
                EXPECT_EQ(reason, "File too large");
                EXPECT_EQ(contentsOf(dir / "target"), kOld);
                EXPECT_EQ(namesIn(dir), std::set<std::string>{"target"});
            },
    });
    // 64 MiB keep the write going long enough for the thread that looks every 200 microseconds to
    // have a chance of seeing the temporary file. Whether it does is a matter of timing, hence the
    // two outcomes in check.
    table.push_back(Row{
        .name = "signal mid-write",
        .setUp = [](const fs::path& dir, std::string&) { return oldFile(dir, 0644).string(); },
        .bytes = 64 * 1024 * 1024,
        .raiseSignalMidWrite = true,
        .check =
            [](const fs::path& dir, int status, const std::string& reason, const std::string&, const std::string&) {
                // The write either ends with the program, leaving the old
                // file, or was done before the signal came: never a part.
                if (WIFSIGNALED(status)) {
                    EXPECT_EQ(WTERMSIG(status), SIGTERM);
                    EXPECT_EQ(contentsOf(dir / "target"), kOld);
                } else {
                    EXPECT_TRUE(wrote(status)) << reason;
                    EXPECT_EQ(contentsOf(dir / "target"), payload(64 * 1024 * 1024));
                }
                EXPECT_EQ(namesIn(dir), std::set<std::string>{"target"}) << "no temporary file left";
            },
    });
    return table;
}

TEST(OutputWriter, EveryKindOfTargetWrittenWholeAndStreamed) {
    // The process number keeps test runs at the same time apart, and the folder is cleared first
    // in case an earlier process with that number left one.
    const fs::path root = fs::temp_directory_path() / ("muravel-writer-" + std::to_string(getpid()));
    fs::remove_all(root);
    int n = 0;
    std::vector<std::string> skipped;
    for (const bool streamed : {false, true}) {
        for (const Row& row : rows()) {
            const std::string label = row.name + (streamed ? ", streamed" : ", whole");
            SCOPED_TRACE(label);
            // n runs on over both passes, so the streamed run of a row gets a fresh folder and not
            // the one its whole run has filled.
            const fs::path dir = root / std::to_string(n++);
            fs::create_directories(dir);
            const Outcome outcome = runRow(row, streamed, dir);
            if (outcome.skipped) {
                // A row that this machine does not permit is listed at the end and does not fail
                // the test, so the list has to be read to know what was really covered.
                skipped.push_back(label + ": " + outcome.reason);
                continue;
            }
            row.check(dir, outcome.status, outcome.reason, outcome.captured, outcome.report);
        }
    }
    for (const std::string& row : skipped) std::cout << "skipped " << row << '\n';
    fs::remove_all(root);
}

TEST(OutputWriter, StreamedSignalCameMidWrite) {
    // The streamed row sends its signal from inside the output itself, so the
    // write is certain to be under way: the old file must be there whole.
    const fs::path dir = fs::temp_directory_path() / ("muravel-writer-signal-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Everything else keeps its default: 200 KiB of text, and no check, since runRow never calls
    // it and the expectations follow here.
    Row row;
    row.setUp = [](const fs::path& d, std::string&) { return oldFile(d, 0644).string(); };
    row.raiseSignalMidWrite = true;
    const Outcome outcome = runRow(row, true, dir);
    // Stops the test when the child was not ended by a signal, because WTERMSIG has a meaning only
    // then.
    ASSERT_TRUE(WIFSIGNALED(outcome.status));
    EXPECT_EQ(WTERMSIG(outcome.status), SIGTERM);
    EXPECT_EQ(contentsOf(dir / "target"), kOld);
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"target"});
    fs::remove_all(dir);
}

} // namespace

namespace {

size_t openDescriptors() {
    // The listing itself opens a descriptor, which is counted too. That adds the same to each
    // count, so only the difference between two calls says something.
    return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// Memory that runs out while the output is made (or anything else the
// producer throws) goes on to the caller, and the writer has removed what it
// began: the old file whole, nothing beside it, no descriptor left open.
TEST(OutputWriter, AnExceptionThroughTheProducerLeavesNothingBeside) {
    const fs::path dir = fs::temp_directory_path() / ("muravel-writer-throw-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string part = payload(300 * 1024);
    // Writes 300 KiB before it throws, so the writer has already taken output and has something to
    // undo.
    const auto produce = [&](std::ostream& out) {
        out.write(part.data(), std::streamsize(part.size()));
        throw std::bad_alloc();
    };
    struct Case {
        const char* name;
        std::function<std::string()> setUp;
        // The names that must be in the folder after the throw. For a new file the set is empty:
        // not even an unfinished target may appear.
        std::set<std::string> left;
    };
    const std::vector<Case> cases = {
        {"new file", [&] { return (dir / "target").string(); }, {}},
        {"existing file", [&] { return oldFile(dir, 0644).string(); }, {"target"}},
        {"link to a file",
         [&] {
             oldFile(dir, 0644);
             fs::create_symlink("target", dir / "link");
             return (dir / "link").string();
         },
         {"target", "link"}},
        {"device", [] { return std::string("/dev/null"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The successful write at the end of the previous case has left files here. Removing an
        // entry that is a link removes the link and not what it names.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
        const std::string path = c.setUp();
        // Counted after setUp and right before the write, so that a difference afterwards can come
        // only from the writer.
        const size_t descriptors = openDescriptors();
        EXPECT_THROW(writeOutput(path, OutputKind::Text, produce), std::bad_alloc);
        EXPECT_EQ(namesIn(dir), c.left) << "no temporary file left";
        if (c.left.contains("target")) {
            EXPECT_EQ(contentsOf(dir / "target"), kOld);
        }
        EXPECT_EQ(openDescriptors(), descriptors);
        // The writer is whole after it: the next output goes through.
        EXPECT_TRUE(writeOutput(path, "after", OutputKind::Text).ok);
    }
    fs::remove_all(dir);
}

} // namespace
