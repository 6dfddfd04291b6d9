#pragma once
// What a test reads back of the files a run left: a file's bytes and the
// names a folder holds.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

inline std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}
