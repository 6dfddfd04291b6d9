#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace muravel::platform {

// What a DOS file operation answers: whether it worked and, when it did not,
// the reason in the host's words ("No space left on device").
struct FileOutcome {
    bool ok = true;
    std::string reason;
};

// Reads a file from its start, at most `limit` bytes; `more` tells whether the
// file goes on beyond them.
FileOutcome readFileStart(std::string_view name, size_t limit, std::string& contents, bool& more);

// Replaces a file whole: the new contents are written beside it and renamed
// over it, so a failure at any point (a full disk, an error writing) leaves
// the old file as it was. A read-only file of that name is refused, as DOS
// refuses to create over one. A symbolic link keeps pointing where it did:
// its target is replaced.
FileOutcome replaceWholeFile(std::string_view name, std::string_view contents);

} // namespace muravel::platform
