#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

// A broken rule is a finding: say which and abort, so libFuzzer keeps the input.
inline int reportFinding(const char* target, const std::string& problem) {
    if (problem.empty()) return 0;
    std::fprintf(stderr, "%s: %s\n", target, problem.c_str());
    std::abort();
}
