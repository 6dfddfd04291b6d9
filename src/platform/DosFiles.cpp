/*
 * Answers a DOS-style file search from the host's directories. The name is split into a directory
 * and a last part; a last part without wildcards is looked up directly, while one with wildcards
 * is compared with each directory entry until a regular file fits. Only the kind of outcome is
 * returned, not the name that matched.
 */
#include "platform/DosFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/Pc.h"

namespace muravel::platform {

// On a mismatch only the latest '*' is tried again, one character longer. With "*.TXT" and
// "A.B.TXT" the star first stops at "A", fails at 'B', and grows until it covers "A.B".
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern characters left over mean the name was too short: "A?" does not match "A".
    return p == pattern.size();
}

namespace {

// Uses stat, so a symbolic link counts as what it points to. A missing path leaves error as it
// was; other failures raise it to CriticalError.
bool isRegularFile(const std::string& path, FindResult& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) error = FindResult::CriticalError;
        return false;
    }
    return S_ISREG(info.st_mode);
}

} // namespace

FindResult findFirstMatch(std::string_view nameView, uint8_t /*attributeMask*/) {
    std::string name(nameView);
    for (char& c : name)
        if (c == '\\') c = '/';
    const size_t slash = name.rfind('/');
    // "SUB\*.DAT" gives "SUB" and "*.DAT"; a slash at the very start must keep "/" as the
    // directory, not an empty name.
    const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
    const std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
    if (pattern.empty()) return FindResult::NotFound;

    FindResult error = FindResult::NotFound;
    if (pattern.find_first_of("*?") == std::string::npos) {
        if (isRegularFile(name, error)) return FindResult::Found;
        return error;
    }
    DIR* dir = opendir(directory.c_str());
    if (!dir) return (errno == ENOENT || errno == ENOTDIR) ? FindResult::NotFound : FindResult::CriticalError;
    FindResult result = FindResult::NotFound;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..") continue;
        if (!wildcardMatch(pattern, entryName)) continue;
        if (isRegularFile(directory + "/" + std::string(entryName), error)) {
            result = FindResult::Found;
            break;
        }
    }
    if (result != FindResult::Found && errno != 0) result = FindResult::CriticalError;
    closedir(dir);
    // An entry that could not be examined matters only when no other entry matched.
    if (result != FindResult::Found && error == FindResult::CriticalError) result = error;
    return result;
}

} // namespace muravel::platform
