#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace muravel::room {

// Runs work(item, worker) for every item below count on up to `jobs` threads,
// the calling one among them (worker 0); a thread the system refuses to start
// leaves its share to the others. The first exception of any item stops the
// rest and is rethrown here. Which thread takes an item is left to chance, so
// work must give the same result whichever does.
template <class Work>
void shareOut(size_t count, unsigned jobs, const Work& work) {
    const unsigned threads = unsigned(std::clamp<size_t>(jobs, 1, std::max<size_t>(count, 1)));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&](unsigned worker) {
        try {
            for (size_t item; !failed && (item = next++) < count;) work(item, worker);
        } catch (...) {
            std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(run, t);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones running share the work.
    } catch (const std::bad_alloc&) {
    }
    run(0);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace muravel::room
