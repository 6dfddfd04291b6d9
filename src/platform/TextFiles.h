#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/OutputWriter.h"

namespace muravel::platform {

// Reads a file from its start, at most `limit` bytes; `more` tells whether the
// file goes on beyond them.
FileOutcome readFileStart(std::string_view name, size_t limit, std::string& contents, bool& more);

// Creates or replaces a text file by the rules of every output the program
// writes (writeOutput): a regular file is replaced whole, so a failure leaves
// the old one as it was; a read-only file is refused, as DOS refuses to
// create over one; a link keeps pointing where it did, and a device it leads
// to is written, never replaced. Nothing else is written: a FIFO or a socket
// of that name is refused at once, never waited on.
FileOutcome replaceWholeFile(std::string_view name, std::string_view contents);

} // namespace muravel::platform
