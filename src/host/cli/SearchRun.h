#pragma once
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace muravel::host {

// A whole number of `unit`s from 1 to `largest`, the whole text and nothing
// else; anything else is refused by throwing a Refusal that names the option.
template <class Refusal>
int positiveOf(std::string_view option, std::string_view text, int largest, std::string_view unit) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < 1 || value > largest)
        throw Refusal(std::string(option) + " '" + std::string(text) + "': give a whole number of " +
                      std::string(unit) + " from 1 to " + std::to_string(largest));
    return value;
}

// How a placement search runs, in place and in optimize alike: how many of
// the best placements it keeps and on how many threads.
struct SearchRun {
    size_t top = 10;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

// The --top (1 to 1,000,000 placements) and --jobs (1 to 1024 threads) of a
// command's options, and its --csv refused when it names no file; a refusal
// throws a Refusal naming the option.
template <class Refusal, class Options>
SearchRun searchRunOf(const Options& options) {
    SearchRun run;
    if (options.top) run.top = size_t(positiveOf<Refusal>("--top", *options.top, 1'000'000, "placements"));
    if (options.jobs) run.jobs = unsigned(positiveOf<Refusal>("--jobs", *options.jobs, 1024, "threads"));
    if (options.csvPath && options.csvPath->empty())
        throw Refusal("--csv needs a file name, or - for standard output");
    return run;
}

} // namespace muravel::host
