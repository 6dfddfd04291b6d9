/*
 * Redraws one progress line, or wipes it once done reaches total, after passing the counts to the
 * watcher, which gets them even when the bar is disabled.
 */
#include "host/cli/ProgressBar.h"

#include <cmath>

namespace muravel::host {

void ProgressBar::update(int64_t done, int64_t total, std::chrono::steady_clock::duration elapsed) {
    if (watcher_) watcher_(done, total);
    if (!enabled_) return;
    if (done >= total) {
        if (shown_) err_ << "\r\x1b[K" << std::flush;
        shown_ = false;
        return;
    }
    if (elapsed < std::chrono::seconds(1)) return;
    shown_ = true;
    constexpr int kWidth = 20;
    const double part = total > 0 ? double(done) / double(total) : 0.0;
    const int filled = int(part * kWidth);
    std::string bar = "\r" + what_ + " [" + std::string(size_t(filled), '#') +
                      std::string(size_t(kWidth - filled), '.') + "] " + std::to_string(int(part * 100.0)) + "%  " +
                      std::to_string(done) + " of " + std::to_string(total);
    if (done > 0) {
        const double seconds = std::chrono::duration<double>(elapsed).count();
        // 300 of 1200 after 2 s gives 2 x 900 / 300 = 6 s left; done is above 0 here, so the
        // division holds.
        bar += ", about " + std::to_string(std::lround(seconds * double(total - done) / double(done))) + " s left";
    }
    err_ << bar << "\x1b[K" << std::flush;
}

} // namespace muravel::host
