#pragma once
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace muravel::host {

// The progress of a long computation on standard error, on one line redrawn
// in place: "searching [#####...............] 25%  250 of 1000, about 3 s
// left". Shown only when enabled (standard error is a terminal) and once the
// work has run a second, so a quick one leaves no trace; wiped at the end.
// The time left is the rate measured so far over the work left, so `done`
// and `total` must count pieces of like cost.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, bool enabled, std::string what = "searching")
        : err_(err), enabled_(enabled), what_(std::move(what)) {}
    // A line still shown (the work ended by a failure) is wiped.
    ~ProgressBar() {
        if (shown_) err_ << "\r\x1b[K" << std::flush;
    }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void update(int64_t done, int64_t total, std::chrono::steady_clock::duration elapsed);

    // Where every update of every bar also goes, shown or not: a frontend
    // with no terminal (the browser's engine) shows the progress its own
    // way. One for the process; null for none.
    using Watcher = void (*)(int64_t done, int64_t total);
    static void watchAll(Watcher watcher) { watcher_ = watcher; }

private:
    std::ostream& err_;
    bool enabled_;
    std::string what_;
    bool shown_ = false;
    static inline Watcher watcher_ = nullptr;
};

} // namespace muravel::host
