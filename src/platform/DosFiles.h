#pragma once
#include <cstdint>
#include <string_view>

namespace muravel::platform {

enum class FindResult;

// DOS find-first over the host's file system: the name may hold a directory
// part and the DOS wildcards * and ?. Regular files match (hidden ones too);
// directories never do, whatever the mask. A file system error answers
// CriticalError, as a drive that is not ready would on the PC.
FindResult findFirstMatch(std::string_view name, uint8_t attributeMask);

// Whether a file name matches a DOS wildcard pattern ('*' any run, '?' one
// character), compared as the host stores names.
bool wildcardMatch(std::string_view pattern, std::string_view name);

} // namespace muravel::platform
